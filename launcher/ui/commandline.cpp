/*
 * Answers a command line that asks for help or the version instead of a start. infoRequest sorts
 * the raw arguments, and printInfo then builds the matching text, writes it and gives the exit
 * status.
 */
#include "commandline.h"

#include "buildsettings.h"
#include "gameprocess.h"
#include "launcherfolders.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstdio>

InfoRequest infoRequest(int argc, char *argv[])
{
    if (argc < 2)
        return InfoRequest::None;
    // Only the first argument counts, and it must match exactly: "-V" or "p -h" gives None and
    // goes on to the launch letters.
    const QByteArray first(argv[1]);
    if (first == "-h" || first == "--help")
        return InfoRequest::Usage;
    if (first == "-v" || first == "--version")
        return InfoRequest::Version;
    return InfoRequest::None;
}

QString versionText()
{
    // One arg() call with both values fills the places in a single pass, so a percent sign inside
    // a value is never taken for a place.
    return QStringLiteral("Tavrix %1 %2")
        .arg(QString::fromUtf8(BuildSettings::version), QString::fromUtf8(BuildSettings::releaseType));
}

// Unlike infoRequest, this needs an application object to exist, because applicationDirPath()
// gives an empty path without one. Both texts go in by one arg() call, so a folder name containing
// "%1" stays as it is. The part about starting the game is added after a blank line, and only when
// there is one.
QString usageText()
{
    return QStringLiteral("Usage: Tavrix [LETTERS [HOST]]\n"
                          "       Tavrix -h | --help\n"
                          "       Tavrix -v | --version\n"
                          "\n"
                          "%1, the launcher of a Need for Speed World server: sign in, keep the game's\n"
                          "files as the server publishes them, and start the game.\n"
                          "\n"
                          "LETTERS is one argument; its letters may stand anywhere in it, in either case:\n"
                          "  p     proxy mode: the server's content comes from HOST; no launcher update check\n"
                          "  d     direct mode: as p, and the server's information may switch the game file check\n"
                          "  j     fast join: PLAY is pressed as soon as the launcher has started\n"
                          "HOST    the content host of modes p and d: scheme, host and port without a\n"
                          "        trailing slash, for example http://127.0.0.1:8080\n"
                          "\n"
                          "Keys in the window: Tab and Shift+Tab move between the controls of the page,\n"
                          "Enter or Space presses the one in focus (Enter in the sign-in fields signs in),\n"
                          "Ctrl+1, Ctrl+2, Ctrl+3 open the main page, the feedback and the settings,\n"
                          "Escape goes back to the main page, Ctrl+S saves the game settings, F5 tries\n"
                          "the server again after a failed connection, Ctrl+Q quits.\n"
                          "\n"
                          "Files (settings.xml, the log LOG.txt, the news banner news.png):\n"
                          "%2")
               .arg(versionText(),
                    launcherFoldersUsage(QCoreApplication::applicationDirPath(), QProcessEnvironment::systemEnvironment()))
           + (gameStartUsage().isEmpty() ? QString() : QStringLiteral("\n\n") + gameStartUsage());
}

int printInfo(InfoRequest request)
{
    // Everything but Version gets the usage text, None included, so the caller has to sort out
    // None first.
    const QString text = request == InfoRequest::Version ? versionText() : usageText();
    // The local encoding is what a terminal expects for folder names with letters outside ASCII.
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    // The output is buffered, so a full disk or a closed pipe may show only at the flush; the exit
    // status is then 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
