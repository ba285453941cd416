/*
 * Starts the built launcher as a separate process and judges it by its exit code, its output and
 * the files it leaves on disk. One server process, set up before the tests with a known account
 * and a banner picture, serves every row, while each row builds its own folder tree and
 * environment. The folder test starts the launcher twice on the same tree: the second start
 * depends on the settings.xml the first one made, which the test edits in between to hold the
 * account. These starts are ended by killing the process once an awaited log line or file has
 * appeared.
 */
#include "accountclient.h"
#include "otheruser.h"
#include "refserverprocess.h"
#include "testfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The server is started with this account, and the second start finds the same one in
// settings.xml; sign-in works only while the two agree.
const QString racer = "racer@example.org";
const QString racerPassword = "correct horse";

// Hidden and system entries count too, so a stray dot file or dangling link is noticed. The list
// is sorted by QStringList's own order, so an expected list must be sorted the same way. A missing
// folder gives an empty list, just as an empty one does.
QStringList entriesOf(const QString &folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    entries.sort();
    return entries;
}

// A file that can't be opened reads as empty, which lets a waiting condition poll a path the
// launcher has not created yet.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Blank lines are dropped, so value(0) is the first line with text. A contains() on the result
// compares whole lines, not parts of them.
QStringList logLinesOf(const QString &path)
{
    return QString::fromLocal8Bit(readAll(path)).split('\n', Qt::SkipEmptyParts);
}

// The condition is tested before the clock, so one that already holds returns at once, and one
// that comes true during the last pause still counts.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// Gives -1 when the path can't be examined, which equals no real mode. The mask drops the file
// type but keeps the setuid, setgid and sticky bits: a folder's 040700 becomes 0700, while 042700
// becomes 02700 and fails a comparison with 0700.
int modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

} // namespace

// Where the launcher keeps its files: in its own folder when a file named "portable" stands
// beside it, otherwise in the user's XDG folders; never where it was started from. Each start is
// a real process with its own home, XDG folders and runtime folder.
class TestLauncherModes : public QObject
{
    Q_OBJECT

    QTemporaryDir serverData;
    // Created in initTestCase, once the content folder is filled. Declared after serverData, so it
    // is destroyed first and the folder outlives the server that uses it.
    std::unique_ptr<RefServerProcess> server;
    // The picture as served; the second start must store exactly these bytes in news.png.
    QByteArray banner;

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(resources);
        QVERIFY(writeFile(serverData.filePath("content/imageNews.png"), QByteArray()));
        server = std::make_unique<RefServerProcess>(serverData.path(), QStringList{"--account", racer + ":" + racerPassword});
        QVERIFY(server->isRunning());
        // Written only now because it carries the port, which is read from the running server.
        QVERIFY(writeFile(serverData.filePath("content/server_ip.xml"),
                          "<servers><ip_server>127.0.0.1</ip_server><game_port_server>"
                              + QByteArray::number(server->port()) + "</game_port_server></servers>"));
        QFile picture(":/resources/images/logo.png");
        QVERIFY(picture.open(QIODevice::ReadOnly));
        banner = picture.readAll();
        QVERIFY(writeFile(serverData.filePath("content/imageNews.png"), banner));
    }

    // -h/--help and -v/--version answer on the standard output and end before anything else:
    // no display is needed and nothing is written anywhere.
    void informationNeedsNoDisplay_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("usage");
        QTest::newRow("-v") << "-v" << false;
        QTest::newRow("--version") << "--version" << false;
        QTest::newRow("-h") << "-h" << true;
        QTest::newRow("--help") << "--help" << true;
    }
    void informationNeedsNoDisplay()
    {
        QFETCH(QString, argument);
        QFETCH(bool, usage);
        TestFolder root;
        const QString program = placeProgram(TAVRIX_BINARY, root.filePath("program"), false);
        QVERIFY(QDir().mkpath(root.filePath("cwd")));
        QProcessEnvironment environment = programEnvironment();
        // Without these the launcher has no display to fall back on, and an inherited platform
        // choice such as offscreen can't hide an attempt to open one.
        for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
            environment.remove(QString::fromLatin1(variable));
        // This folder is deliberately not created: its absence at the end shows that nothing was
        // written under the home.
        environment.insert("HOME", root.filePath("home"));
        QProcess launcher;
        launcher.setProcessEnvironment(environment);
        launcher.setWorkingDirectory(root.filePath("cwd"));
        launcher.start(program, {argument});
        QVERIFY(launcher.waitForFinished(10000));
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 0);
        const QString output = QString::fromLocal8Bit(launcher.readAllStandardOutput());
        if (!usage) {
            // The whole output must be this one line, whereas the usage text is only searched for
            // its parts.
            QCOMPARE(output, QString("Tavrix 2.4.1 Beta\n"));
        } else {
            for (const QString &part :
                 {QString("Usage: Tavrix [LETTERS [HOST]]"), QString("\n  p     proxy mode"), QString("\n  d     direct mode"),
                  QString("\n  j     fast join"), QString("\nHOST    the content host"),
                  "all in the program's folder, " + root.filePath("program") + "\n",
                  "settings.xml in $XDG_CONFIG_HOME/Tavrix, here " + root.filePath("home/.config/Tavrix") + "\n",
                  "LOG.txt in $XDG_STATE_HOME/Tavrix, here " + root.filePath("home/.local/state/Tavrix") + "\n",
                  "news.png in $XDG_CACHE_HOME/Tavrix, here " + root.filePath("home/.cache/Tavrix") + "\n",
                  QString("This copy runs in installed mode.\n")})
                QVERIFY2(output.contains(part), qPrintable(part + "\nnot in:\n" + output));
        }
        QCOMPARE(entriesOf(root.filePath("cwd")), QStringList());
        QCOMPARE(entriesOf(root.filePath("program")), QStringList{"Tavrix"});
        QVERIFY(!QFileInfo::exists(root.filePath("home")));
    }

    // Each row: a launcher started from another folder, first by a new user, then again once
    // that user's account is stored, so it signs in and keeps the banner.
    void filesLandInTheModesFolders_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::addColumn<bool>("asOtherUser");
        QTest::addColumn<QStringList>("environment");
        // Relative to the test's root folder.
        QTest::addColumn<QString>("settingsFolder");
        QTest::addColumn<QString>("logFolder");
        QTest::addColumn<QString>("cacheFolder");
        QTest::newRow("portable, writable folder with the marker")
            << true << false << QStringList() << "program" << "program" << "program";
        QTest::newRow("installed, read-only folder without the marker")
            << false << false << QStringList() << "home/.config/Tavrix" << "home/.local/state/Tavrix"
            << "home/.cache/Tavrix";
        // The rows are built before the test makes its root folder, so {root} holds its place
        // until the test fills it in.
        QTest::newRow("installed, XDG folders of the user's own")
            << false << false
            << QStringList{"XDG_CONFIG_HOME={root}/xdg/config", "XDG_STATE_HOME={root}/xdg/state",
                           "XDG_CACHE_HOME={root}/xdg/cache"}
            << "xdg/config/Tavrix" << "xdg/state/Tavrix" << "xdg/cache/Tavrix";
        // If a relative value were honoured, "config" would resolve against the working folder,
        // and the check that this folder stays empty would fail as well.
        QTest::newRow("installed, relative XDG folders are ignored")
            << false << false << QStringList{"XDG_CONFIG_HOME=config", "XDG_STATE_HOME=state", "XDG_CACHE_HOME=cache"}
            << "home/.config/Tavrix" << "home/.local/state/Tavrix" << "home/.cache/Tavrix";
        QTest::newRow("installed, another user")
            << false << true << QStringList() << "home/.config/Tavrix" << "home/.local/state/Tavrix"
            << "home/.cache/Tavrix";
    }
    void filesLandInTheModesFolders()
    {
        QFETCH(bool, portable);
        QFETCH(bool, asOtherUser);
        QFETCH(QStringList, environment);
        QFETCH(QString, settingsFolder);
        QFETCH(QString, logFolder);
        QFETCH(QString, cacheFolder);
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
        const std::optional<OtherUser> user = asOtherUser ? OtherUser::find() : std::nullopt;
        if (asOtherUser && !user)
            QSKIP("starting the launcher as another user needs root, setpriv and the user nobody");

        TestFolder root;
        const QString programFolder = root.filePath("program");
        const QString program = placeProgram(TAVRIX_BINARY, programFolder, portable);
        QVERIFY(!program.isEmpty());
        // Present, so no box about a missing updater waits for the player.
        QVERIFY(writeFile(programFolder + "/Updater", QByteArray()));
        // Taken after the last file the test adds and before the first start, so later differences
        // come from the launcher.
        const QStringList programFiles = entriesOf(programFolder);
        // Mode 0555, set only after Updater is written, since an ordinary user can't add files
        // afterwards. Root is not held back by these bits; for root, the listing at the end is
        // what shows that nothing was written.
        if (!portable)
            QVERIFY(QFile::setPermissions(programFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                            | QFileDevice::ExeOther));
        const QString cwd = root.filePath("cwd");
        const QString home = root.filePath("home");
        const QString runtime = root.filePath("run");
        for (const QString &folder : {cwd, home, runtime})
            QVERIFY(QDir().mkpath(folder));
        // The XDG rules want the runtime folder open to its owner alone, mode 0700.
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        QProcessEnvironment variables = programEnvironment();
        // Cleared before the row's own assignments are applied, so a row that sets none gets the
        // defaults under HOME whatever the tester's desktop has set.
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            variables.remove(QString::fromLatin1(name));
        variables.insert("HOME", home);
        variables.insert("XDG_RUNTIME_DIR", runtime);
        for (QString assignment : environment) {
            assignment.replace("{root}", root.path());
            // Splits at the first equals sign only: "A=b=c" sets A to "b=c".
            variables.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
        }
        QString command = program;
        QStringList arguments{"-d", server->url()};
        if (user) {
            // The other user reaches the folders through the test's root, owns only its home
            // and runtime folder, and may use the test's X display.
            QVERIFY(QFile::setPermissions(root.path(), QFile::permissions(root.path()) | QFileDevice::ReadOther
                                                           | QFileDevice::ExeOther));
            const QString authority = qEnvironmentVariable("XAUTHORITY");
            if (!authority.isEmpty()) {
                // The other user gets an X authority file of its own, since the original may be
                // readable only by the user running the test.
                QVERIFY(QFile::copy(authority, home + "/.Xauthority"));
                QVERIFY(user->own(home + "/.Xauthority"));
                variables.insert("XAUTHORITY", home + "/.Xauthority");
            }
            QVERIFY(user->own(home) && user->own(runtime));
            // The launcher's path and arguments become arguments of the command that switches
            // user, so they are wrapped before command is replaced.
            arguments = user->arguments(program, arguments);
            command = user->command();
        }
        const QString settingsPath = root.filePath(settingsFolder + "/settings.xml");
        const QString logPath = root.filePath(logFolder + "/LOG.txt");
        const QString newsPath = root.filePath(cacheFolder + "/news.png");
        // Starts the launcher, waits for done and kills it either way; the result tells whether
        // done held before the kill. Waiting for the end keeps the first process from touching the
        // files while the test edits them or starts the second. Error output is appended, so both
        // starts stay in one file.
        const auto run = [&](const std::function<bool()> &done) {
            QProcess launcher;
            launcher.setProcessEnvironment(variables);
            launcher.setWorkingDirectory(cwd);
            launcher.setStandardOutputFile(QProcess::nullDevice());
            launcher.setStandardErrorFile(root.filePath("launcher-output.txt"), QIODevice::Append);
            launcher.start(command, arguments);
            const bool started = launcher.waitForStarted();
            const bool finished = started && waitFor(done);
            launcher.kill();
            launcher.waitForFinished();
            return finished;
        };

        // A new user: the settings are made, the log is written.
        QVERIFY2(run([&] { return logLinesOf(logPath).contains("Init ## Default startup"); }),
                 qPrintable(readAll(root.filePath("launcher-output.txt")).right(2000)));
        // The launcher was killed as soon as the startup line appeared, so the settings must be on
        // disk before that line is logged.
        QVERIFY(readAll(settingsPath).contains("<reinstall_base_game>1</reinstall_base_game>"));
        const QStringList lines = logLinesOf(logPath);
        QVERIFY(lines.value(0).startsWith("Init ## Version: Tavrix 2.4.1 Beta, client OS: "));
        const QString modeLine = portable ? "Init ## Portable mode, files in '" + programFolder + "'"
                                          : QString("Init ## Installed mode, settings in '%1', log in '%2', cache in '%3'")
                                                .arg(root.filePath(settingsFolder), root.filePath(logFolder),
                                                     root.filePath(cacheFolder));
        // Comparing the filtered list with a single entry demands exactly one mode line, so a
        // second one, or one for the other mode, fails.
        QCOMPARE(lines.filter(QRegularExpression(" mode, ")), QStringList{modeLine});

        // The same user again, with the account stored: it signs in and keeps the banner.
        QByteArray settings = readAll(settingsPath);
        // Each replacement relies on the new file having the element empty; with any other
        // spelling it changes nothing and the sign-in would not happen. The password is stored as
        // its digest, not as typed.
        settings.replace("<login></login>", "<login>" + racer.toUtf8() + "</login>");
        settings.replace("<pass></pass>", "<pass>" + passwordDigest(racerPassword).toUtf8() + "</pass>");
        settings.replace("<language></language>", "<language>en</language>");
        {
            // The inner block closes the file, and so flushes it, before the next start reads it.
            // Truncating rather than replacing the file keeps its owner, which the other-user row
            // checks at the end.
            QFile file(settingsPath);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(settings);
        }
        // Comparing all the bytes keeps a partly written picture from ending the wait.
        QVERIFY2(run([&] { return readAll(newsPath) == banner; }),
                 qPrintable(logLinesOf(logPath).join('\n')));
        QVERIFY(logLinesOf(logPath).contains("set_start_window | done"));

        // Nothing where it was started from; nothing in the program's folder unless portable.
        QCOMPARE(entriesOf(cwd), QStringList());
        // Two starts leave two logs, the current one and the previous one, so a portable folder
        // gains four files. An installed one must match the earlier listing exactly.
        QStringList expectedProgramFiles = programFiles;
        if (portable)
            expectedProgramFiles << "LOG.old.txt" << "LOG.txt" << "news.png" << "settings.xml";
        expectedProgramFiles.sort();
        QCOMPARE(entriesOf(programFolder), expectedProgramFiles);
        if (portable) {
            for (const char *xdg : {"home/.config/Tavrix/settings.xml", "home/.local/state", "home/.cache"})
                QVERIFY2(!QFileInfo::exists(root.filePath(xdg)), xdg);
        } else {
            // Made for this user alone.
            for (const QString &folder : {settingsFolder, logFolder, cacheFolder})
                QCOMPARE(modeOf(root.filePath(folder)), 0700);
        }
        // Shows that the launcher really ran as the other user, not as the one running the test.
        if (user)
            QCOMPARE(QFileInfo(settingsPath).ownerId(), user->uid);
    }
};

// The test itself needs no display, so the -h and -v rows also run where there is none; only the
// folder test skips itself there.
QTEST_GUILESS_MAIN(TestLauncherModes)
#include "test_launchermodes.moc"
