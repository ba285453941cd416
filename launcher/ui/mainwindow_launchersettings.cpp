#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "desktop.h"
#include "eventlog.h"
#include "fileutil.h"
#include "launcherfolders.h"
#include "launchersettings.h"
#include "localdata.h"
#include "shortcut.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

void MainWindow::showGamePath()
{
    const QString gamePath = getSettingsLauncher(QStringLiteral("path_to_game"));
    ui->path_to_the_game->setText(gamePath);
    // The start of a long path says more than its end; the whole path is in the tool tip.
    ui->path_to_the_game->setCursorPosition(0);
    ui->path_to_the_game->setToolTip(gamePath);
}

void MainWindow::on_change_path_to_the_game_clicked()
{
    writeLog(QStringLiteral("change_path_to_the_game"));
    localData->setPathToGame(true);
    showGamePath();
}

void MainWindow::on_reinstall_check_clicked()
{
    // The switch shows the setting, whatever state the click itself produced.
    const bool wasOn = getSettingsLauncher(QStringLiteral("reinstall_base_game")) == QLatin1String("1");
    updateSettingsLauncher(QStringLiteral("reinstall_base_game"), wasOn ? QStringLiteral("0") : QStringLiteral("1"));
    ui->reinstall_check->setChecked(!wasOn);
}

void MainWindow::on_reset_fe_attrib_clicked()
{
    writeLog(QStringLiteral("reset_fe_attrib"));
    // Enter must not delete the files.
    if (!localData->askYesNo(tr("reset FE_ATTRIB.bin"), Desktop::DefaultAnswer::No))
        return;
    const QString gamePath = getSettingsLauncher(QStringLiteral("path_to_game"));
    if (gamePath.isEmpty()) {
        writeLog(QStringLiteral("reset_fe_attrib | path_to_game is null"));
        return;
    }
    const QString attributes = directoryOf(gamePath) + QStringLiteral("GLOBAL/FE_ATTRIB.bin");
    writeLog(QStringLiteral("reset_fe_attrib | path_FE_ATTRIB = ") + attributes);
    if (!isExistingFile(attributes)) {
        writeLog(QStringLiteral("reset_fe_attrib | FE_ATTRIB does not exist"));
        return;
    }
    writeLog(QStringLiteral("reset_fe_attrib | FE_ATTRIB exists"));
    if (QFile::remove(attributes))
        writeLog(QStringLiteral("reset_fe_attrib | FE_ATTRIB.bin deleted"));
    if (QFile::remove(attributes + QStringLiteral(".default")))
        writeLog(QStringLiteral("reset_fe_attrib | FE_ATTRIB.bin.default deleted"));
    updateSettingsLauncher(QStringLiteral("skiped_FE_ATTRIB"), QString());
}

void MainWindow::on_create_shortcut_clicked()
{
    const QString folder = localData->window->chooseFolder(tr("Shortcut"), QString());
    // A cancelled dialog gives no folder, and no shortcut in the root folder either.
    if (folder.isEmpty())
        return;
    const QString launcherFolder = launcherFolders().programFolder;
    localData->createShortcut(launcherFolder, folder);
    // The desktop's menu too, when the player wants it; one that is there already is kept up to date.
    const QString menu = applicationMenuFolder(QProcessEnvironment::systemEnvironment());
    if (menu.isEmpty() || QDir(folder) == QDir(menu))
        return;
    if (isExistingFile(shortcutPath(menu)) || localData->askYesNo(tr("shortcut_in_menu"))) {
        QDir().mkpath(menu);
        localData->createShortcut(launcherFolder, menu);
    }
}
