#include "launcherfolders.h"
#include "localdata.h"
#include "programnames.h"
#include "scripteddesktop.h"
#include "testfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

QMap<QString, QString> entryKeys(const QByteArray &content)
{
    QMap<QString, QString> keys;
    for (const QByteArray &line : content.split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            keys.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return keys;
}

} // namespace

class TestShortcut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void entryStartsTheLauncherInFastJoinMode()
    {
        TestFolder folder;
        QDir().mkpath(folder.filePath("launcher"));
        QDir().mkpath(folder.filePath("Links"));
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        data.createShortcut(folder.filePath("launcher"), folder.filePath("Links"));

        const QString entry = folder.filePath("Links/Velmora.desktop");
        QVERIFY(QFileInfo(entry).isFile());
        QVERIFY(QFileInfo(entry).permissions() & QFileDevice::ExeOwner);
        const QByteArray content = folder.read("Links/Velmora.desktop");
        QVERIFY(content.startsWith("[Desktop Entry]\n"));
        const auto keys = entryKeys(content);
        QCOMPARE(keys.value("Type"), QString("Application"));
        QCOMPARE(keys.value("Name"), QString("Velmora"));
        QCOMPARE(keys.value("Exec"), "\"" + folder.filePath("launcher/" + launcherProgramName()) + "\" j");
        QCOMPARE(keys.value("Path"), folder.filePath("launcher"));
        QCOMPARE(keys.value("Categories"), QString("Game;"));
        QCOMPARE(keys.value("StartupWMClass"), QString("Tavrix"));
        QVERIFY(!keys.contains("Comment"));
        QVERIFY(desktop.shown.isEmpty());
        // A portable launcher's icon is a file beside its other files: the entry cannot reach
        // into the program.
        QCOMPARE(keys.value("Icon"), folder.filePath("Tavrix.png"));
        QFile icon(":/resources/images/icon.png");
        QVERIFY(icon.open(QIODevice::ReadOnly));
        QCOMPARE(folder.read("Tavrix.png"), icon.readAll());

        const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
        if (validate.isEmpty())
            QSKIP("desktop-file-validate (desktop-file-utils) is not installed; scripts/install-deps.sh installs it");
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(validate, {entry});
        QVERIFY(check.waitForFinished(10000));
        QVERIFY2(check.exitCode() == 0 && check.readAll().trimmed().isEmpty(), qPrintable(check.readAll()));
    }

    // An installed launcher's icon is in the system's icon theme under the entry's name.
    void installedLauncherNamesTheThemeIcon()
    {
        TestFolder folder;
        setLauncherFolders(LauncherFolders{false, folder.filePath("bin"), folder.filePath("config"),
                                           folder.filePath("state"), folder.filePath("cache"), folder.filePath("data")});
        QDir().mkpath(folder.filePath("cache"));
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        data.createShortcut(folder.filePath("bin"), folder.path());
        const auto keys = entryKeys(folder.read("Velmora.desktop"));
        QCOMPARE(keys.value("Icon"), QString("org.tavrix.Tavrix"));
        QCOMPARE(keys.value("StartupWMClass"), QString("Tavrix"));
        QVERIFY(!QFileInfo::exists(folder.filePath("cache/Tavrix.png")));
    }

    // Without a place for the picture the entry still starts the launcher, with the desktop's
    // own icon; an old picture is replaced by the current one.
    void iconFollowsWhatCanBeWritten()
    {
        TestFolder folder;
        setLauncherFolders(portableFolders(folder.filePath("gone")));
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        data.createShortcut(folder.path(), folder.path());
        auto keys = entryKeys(folder.read("Velmora.desktop"));
        QVERIFY(!keys.contains("Icon"));
        QCOMPARE(keys.value("Exec"), "\"" + folder.filePath(launcherProgramName()) + "\" j");

        setLauncherFolders(portableFolders(folder.path()));
        folder.write("Tavrix.png", "an older picture");
        data.createShortcut(folder.path(), folder.path());
        keys = entryKeys(folder.read("Velmora.desktop"));
        QCOMPARE(keys.value("Icon"), folder.filePath("Tavrix.png"));
        QFile icon(":/resources/images/icon.png");
        QVERIFY(icon.open(QIODevice::ReadOnly));
        QCOMPARE(folder.read("Tavrix.png"), icon.readAll());
    }

    // A "%" would start a field code and a line break a new key: both are escaped.
    void folderNamesCannotChangeTheEntry()
    {
        TestFolder folder;
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        data.createShortcut(folder.filePath("50%\nName=x"), folder.path());
        const QByteArray content = folder.read("Velmora.desktop");
        QCOMPARE(content.count('\n'), 9);
        const auto keys = entryKeys(content);
        QCOMPARE(keys.value("Name"), QString("Velmora"));
        QCOMPARE(keys.value("Exec"), "\"" + folder.filePath("50%%\\nName=x/") + launcherProgramName() + "\" j");
        QCOMPARE(keys.value("Path"), folder.filePath("50%\\nName=x"));
    }

    // The desktop's own launcher reads the entry back: whatever the folder is called, the
    // launcher in it starts with the single argument j in that folder.
    void desktopStartsTheLauncherWhateverTheFolderName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Tavrix";
        QTest::newRow("blanks") << "My Games/Tavrix Launcher";
        QTest::newRow("shell characters") << "it's \"odd\" $HOME `id` back\\slash";
        QTest::newRow("line break") << "two\nlines";
    }
    void desktopStartsTheLauncherWhateverTheFolderName()
    {
        QFETCH(QString, name);
        const QString gio = QStandardPaths::findExecutable("gio");
        if (gio.isEmpty())
            QSKIP("gio (libglib2.0-bin) is not installed; scripts/install-deps.sh installs it");
        TestFolder folder;
        const QString launcherFolder = folder.filePath(name);
        QVERIFY(QDir().mkpath(launcherFolder));
        const QString program = launcherFolder + "/" + launcherProgramName();
        {
            QFile script(program);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$TAVRIX_RECORD\"\n");
        }
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        data.createShortcut(launcherFolder, folder.path());

        const QString record = folder.filePath("record.txt");
        QProcess launch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TAVRIX_RECORD", record);
        launch.setProcessEnvironment(environment);
        launch.start(gio, {"launch", folder.filePath("Velmora.desktop")});
        QVERIFY(launch.waitForFinished(10000));
        QCOMPARE(launch.exitCode(), 0);
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(record) && timer.elapsed() < 10000)
            QTest::qWait(50);
        QTest::qWait(100);
        QCOMPARE(QString::fromUtf8(folder.read("record.txt")), launcherFolder + "\n[j]\n");
    }

    void unwritableFolderCreatesNothing()
    {
        TestFolder folder;
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        data.createShortcut(folder.path(), folder.filePath("no such folder"));
        QVERIFY(!QFileInfo::exists(folder.filePath("no such folder")));
        QVERIFY(desktop.shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestShortcut)
#include "test_shortcut.moc"
