/*
 * Opens web pages from the window's buttons. The button slots all end in openWebLink, the one
 * place here where an address is tested before it is handed on to be opened. The addresses of the
 * records, rules and map pages are asked of serverData at the click, while the three community
 * addresses are build constants. The auth and fb buttons of one community share a helper.
 */
#include "mainwindow.h"

#include "buildsettings.h"
#include "desktop.h"
#include "eventlog.h"
#include "localdata.h"
#include "serverdata.h"
#include "weblink.h"

// Links come from the server and from the build; only web addresses reach the desktop.
void MainWindow::openWebLink(const QString &link)
{
    // A refused address is only written to the log; the player gets no message from here.
    if (!isWebLink(link)) {
        writeLog(QStringLiteral("openWebLink | not a web address, ignored: ") + link);
        return;
    }
    localData->window->openLink(link);
}

void MainWindow::on_open_records_button_clicked()
{
    writeLog(QStringLiteral("open records"));
    openWebLink(serverData->url_to_records());
}

void MainWindow::on_rulesButton_clicked()
{
    writeLog(QStringLiteral("open rules"));
    openWebLink(serverData->url_to_rules());
}

void MainWindow::on_webMapButton_clicked()
{
    writeLog(QStringLiteral("open web-map"));
    openWebLink(serverData->url_to_worldmap());
}

void MainWindow::openDiscordLink()
{
    // Both Discord buttons arrive here, so this line does not tell which one was clicked.
    writeLog(QStringLiteral("on_auth_discord_button_clicked"));
    openWebLink(QString::fromUtf8(BuildSettings::discordInviteUrl));
}

void MainWindow::openVKLink()
{
    writeLog(QStringLiteral("on_auth_vk_button_clicked"));
    openWebLink(QString::fromUtf8(BuildSettings::vkCommunityUrl));
}

void MainWindow::openTelegramLink()
{
    writeLog(QStringLiteral("on_auth_tg_button_clicked"));
    openWebLink(QString::fromUtf8(BuildSettings::telegramChannelUrl));
}

void MainWindow::on_auth_discord_button_clicked()
{
    openDiscordLink();
}

void MainWindow::on_fb_discord_button_clicked()
{
    openDiscordLink();
}

void MainWindow::on_auth_vk_button_clicked()
{
    openVKLink();
}

void MainWindow::on_fb_vk_button_clicked()
{
    openVKLink();
}

void MainWindow::on_auth_tg_button_clicked()
{
    openTelegramLink();
}

void MainWindow::on_fb_tg_button_clicked()
{
    openTelegramLink();
}
