#include "testfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <windows.h>

namespace {

const QString brought = QStringLiteral("Init ## Another start of the launcher brought this window to the front.");
const QString uninstallKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavrix");


// The launcher's main window: its visible top-level window without an owner.
HWND mainWindowOf(qint64 processId)
{
    struct Search {
        DWORD processId;
        HWND found;
    } search{DWORD(processId), nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto *search = reinterpret_cast<Search *>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == search->processId && IsWindowVisible(window) && !GetWindow(window, GW_OWNER)) {
                search->found = window;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&search));
    return search.found;
}

HWND waitForMainWindow(qint64 processId)
{
    QElapsedTimer timer;
    timer.start();
    HWND window = nullptr;
    while (!(window = mainWindowOf(processId)) && timer.elapsed() < 20000)
        QTest::qWait(100);
    return window;
}

qint64 processOf(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

} // namespace

// The Windows launcher under Wine: a named mutex guards it, a second start brings the first to
// the front, and the first start speaks the installer's or the system's language.
class TestSingleInstanceWin : public QObject
{
    Q_OBJECT

    // The launcher as a player has it, in a folder of its own; its DLLs from the build.
    void startLauncher(QProcess &launcher, const TestFolder &folder)
    {
        QProcessEnvironment environment = programEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("QT_QPA_FONTDIR");
        const QString bin = QDir::toNativeSeparators(QFileInfo(TAVRIX_BINARY).absolutePath());
        environment.insert("PATH", bin + ";" + environment.value("PATH"));
        environment.insert("QT_PLUGIN_PATH", bin);
        launcher.setWorkingDirectory(folder.path());
        launcher.setProcessEnvironment(environment);
        launcher.setProgram(folder.filePath("Tavrix.exe"));
        launcher.setArguments({"-d", "http://127.0.0.1:1"});
        launcher.start();
        QVERIFY(launcher.waitForStarted());
    }

    void placeLauncher(const TestFolder &folder)
    {
        QFile::remove(folder.filePath("Tavrix.exe"));
        QVERIFY(QFile::copy(TAVRIX_BINARY, folder.filePath("Tavrix.exe")));
        // With its updater there, the launcher starts without a box to answer.
        folder.write("Updater.exe", "");
    }

private slots:
    void cleanup() { QSettings(uninstallKey, QSettings::NativeFormat).remove(QString()); }

    void killedLauncherNeverKeepsTheNextStartOut()
    {
        TestFolder folder;
        placeLauncher(folder);
        QProcess first;
        startLauncher(first, folder);
        QVERIFY(waitForMainWindow(first.processId()));
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        QFile::remove(folder.filePath("LOG.txt"));

        QProcess next;
        startLauncher(next, folder);
        QVERIFY(folder.waitForLogLine("Init ## Booting UI...", 20000));
        QVERIFY(waitForMainWindow(next.processId()));
        QCOMPARE(next.state(), QProcess::Running);
        next.kill();
        next.waitForFinished();
    }

    void secondStartBringsTheFirstToTheFront()
    {
        TestFolder folder;
        placeLauncher(folder);
        QProcess first;
        startLauncher(first, folder);
        QVERIFY(folder.waitForLogLine("Init !! Master-service connection failed", 20000));
        QVERIFY(waitForMainWindow(first.processId()));

        // Another program's window in front.
        HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1280, 800,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        QVERIFY(other);
        SetForegroundWindow(other);
        QTRY_COMPARE(GetForegroundWindow(), other);

        QProcess second;
        startLauncher(second, folder);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), -42);
        QVERIFY(folder.waitForLogLine(brought, 20000));
        QTRY_COMPARE_WITH_TIMEOUT(processOf(GetForegroundWindow()), first.processId(), 5000);
        DestroyWindow(other);
        first.kill();
        first.waitForFinished();
    }

    void firstStartLanguage_data()
    {
        // Wine takes the user's language from the locale it starts with: the Russian rows run in
        // a run of their own with a Russian LC_ALL, the others in the suite's.
        QTest::addColumn<bool>("russianSystem");
        QTest::addColumn<QString>("installerLanguage"); // empty: not installed
        QTest::addColumn<bool>("installedHere");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English system") << false << "" << false << "en";
        QTest::newRow("Russian system") << true << "" << false << "ru";
        QTest::newRow("installed in Russian") << false << "1049" << true << "ru";
        QTest::newRow("installed in English on a Russian system") << true << "1033" << true << "en";
        QTest::newRow("another copy installed in Russian") << false << "1049" << false << "en";
        QTest::newRow("another copy installed in English on a Russian system") << true << "1033" << false << "ru";
    }
    void firstStartLanguage()
    {
        QFETCH(bool, russianSystem);
        QFETCH(QString, installerLanguage);
        QFETCH(bool, installedHere);
        QFETCH(QString, expected);
        if (russianSystem != (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN))
            QSKIP(russianSystem ? "for the run on a Russian system" : "for the run on an English system");
        TestFolder folder;
        placeLauncher(folder);
        if (!installerLanguage.isEmpty()) {
            QSettings uninstall(uninstallKey, QSettings::NativeFormat);
            const QString location = installedHere ? folder.path() : folder.filePath("elsewhere");
            uninstall.setValue("InstallLocation", QDir::toNativeSeparators(location));
            uninstall.setValue("Installer Language", installerLanguage);
        }
        QProcess launcher;
        startLauncher(launcher, folder);
        // A start under Wine beside other tests can take long; only the line matters.
        QVERIFY2(folder.waitForLogLine("changeLanguage | none chosen, the system's language '" + expected + "'", 60000),
                 qPrintable(folder.logLines().join('\n')));
        launcher.kill();
        launcher.waitForFinished();
    }
};

QTEST_MAIN(TestSingleInstanceWin)
#include "test_singleinstance_win.moc"
