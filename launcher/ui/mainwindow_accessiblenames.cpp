#include "mainwindow.h"
#include "ui_mainwindow.h"

namespace {

// A row label as a name: without its colon, as a screen reader says it.
QString nameOfLabel(const QLabel *label)
{
    QString name = label->text().trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

void describe(QWidget *widget, const QString &name, const QString &description = QString())
{
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

// A button that shows only a picture: what it does shows in its tool tip, too.
void describeIcon(QWidget *widget, const QString &name, const QString &description = QString())
{
    describe(widget, name, description);
    widget->setToolTip(name);
}

} // namespace

// Names and descriptions in the interface language; fields with a row label are named by it.
void MainWindow::refreshAccessibleTexts()
{
    for (QLabel *label : findChildren<QLabel *>()) {
        QWidget *field = label->buddy();
        if (field && field != ui->reset_fe_attrib)
            describe(field, nameOfLabel(label));
    }
    describe(ui->auth_auth_email_lineEdit, tr("signin_email_name"));
    describe(ui->auth_auth_pass_lineEdit, tr("signin_password_name"));
    describe(ui->auth_reg_email_lineEdit, tr("registration_email_name"));
    describe(ui->auth_reg_pass_lineEdit, tr("registration_password_name"));
    describe(ui->auth_reg_passa_lineEdit, tr("registration_password_again_name"));
    describe(ui->screen_width, tr("screen_width_name"));
    describe(ui->screen_height, tr("screen_height_name"));

    describeIcon(ui->play_button, tr("main_page_name"), QStringLiteral("Ctrl+1"));
    describeIcon(ui->feedback_button, tr("Feedback"), QStringLiteral("Ctrl+2"));
    describeIcon(ui->settings_button, tr("Settings"), QStringLiteral("Ctrl+3"));
    const QString inBrowser = tr("opens_in_browser");
    for (QWidget *button : {ui->auth_vk_button, ui->fb_vk_button})
        describeIcon(button, tr("vk_name"), inBrowser);
    for (QWidget *button : {ui->auth_discord_button, ui->fb_discord_button})
        describeIcon(button, tr("discord_name"), inBrowser);
    for (QWidget *button : {ui->auth_tg_button, ui->fb_tg_button})
        describeIcon(button, tr("telegram_name"), inBrowser);
    const QString switchLanguage = tr("switch_language_description");
    for (QWidget *button : {ui->change_lang_en, ui->change_lang_en2})
        describeIcon(button, tr("language_english_name"), switchLanguage);
    for (QWidget *button : {ui->change_lang_ru, ui->change_lang_ru2})
        describeIcon(button, tr("language_russian_name"), switchLanguage);

    // Buttons with a caption are named by it, also while it says that a request waits.
    for (QWidget *button : {ui->open_records_button, ui->rulesButton, ui->webMapButton})
        button->setAccessibleDescription(inBrowser);
    ui->PLAY->setAccessibleDescription(tr("play_description"));
    ui->ls_button->setAccessibleDescription(tr("launcher_settings_description"));
    ui->gs_button->setAccessibleDescription(tr("game_settings_description"));
    ui->save_button->setAccessibleDescription(tr("save_description"));
    ui->load_retry_button->setAccessibleDescription(tr("retry_description"));
    ui->change_path_to_the_game->setAccessibleDescription(tr("change_path_description"));
    ui->reset_fe_attrib->setAccessibleDescription(tr("reset_fe_attrib_description"));
    for (QWidget *button : {ui->auth_auth_forgot_pass_button, ui->logged_forgot_password})
        button->setAccessibleDescription(tr("forgot_password_description"));
}
