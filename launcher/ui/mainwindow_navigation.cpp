/*
 * Switches the main window between its play, feedback and settings pages and marks the button of
 * the page shown. Each page slot marks its button among the same three, then sets the MainFrame
 * index.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "eventlog.h"
#include "stylemarking.h"

namespace {

// The values are page indexes of MainFrame, so they must follow the order of its pages.
enum MainFramePage { PlayPage = 0, FeedbackPage = 1, SettingsPage = 2 };

} // namespace

void MainWindow::on_play_button_clicked()
{
    writeLog(QStringLiteral("open play menu"));
    markSelected(ui->play_button, {ui->play_button, ui->feedback_button, ui->settings_button}, QStringLiteral("34"),
                 QStringLiteral("60"));
    ui->MainFrame->setCurrentIndex(PlayPage);
}

void MainWindow::on_feedback_button_clicked()
{
    writeLog(QStringLiteral("open the Feedback"));
    markSelected(ui->feedback_button, {ui->play_button, ui->feedback_button, ui->settings_button}, QStringLiteral("34"),
                 QStringLiteral("60"));
    ui->MainFrame->setCurrentIndex(FeedbackPage);
}

void MainWindow::on_settings_button_clicked()
{
    writeLog(QStringLiteral("open the Settings"));
    markSelected(ui->settings_button, {ui->play_button, ui->feedback_button, ui->settings_button}, QStringLiteral("34"),
                 QStringLiteral("60"));
    // Runs before the page is shown, so the settings open at their first section with the path
    // freshly read.
    on_ls_button_clicked();
    ui->MainFrame->setCurrentIndex(SettingsPage);
}

void MainWindow::on_ls_button_clicked()
{
    showGamePath();
    ui->save_button->hide();
    ui->stackSettings->setCurrentIndex(0);
    markSelected(ui->ls_button, {ui->ls_button, ui->gs_button}, QStringLiteral("28"), QStringLiteral("34"));
}
