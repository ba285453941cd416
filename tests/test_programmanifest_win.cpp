// The application manifest of both Windows programs, as Windows reads it from the built .exe,
// and the launcher at each Windows DPI setting: aware of the DPI, at the scale the setting asks
// for where the window fits, else at the largest that fits, and within the screen. Screens of
// two sizes are Wine desktops of their own.
#include "testfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

#include <windows.h>
#include <tlhelp32.h>

namespace {

const QString windows10Id = QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}");
const QStringList olderSystemIds{QStringLiteral("{1f676c76-80e1-4239-95bb-83d0f6d0da78}"),
                                 QStringLiteral("{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"),
                                 QStringLiteral("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}")};

QString programPath(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// Resource 1 of type RT_MANIFEST, which Windows reads as the process starts.
QByteArray manifestOf(const QString &program)
{
    HMODULE module = LoadLibraryExW(reinterpret_cast<const wchar_t *>(program.utf16()), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return QByteArray();
    QByteArray manifest;
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        if (HGLOBAL loaded = LoadResource(module, found))
            manifest = QByteArray(static_cast<const char *>(LockResource(loaded)), int(SizeofResource(module, found)));
    }
    FreeLibrary(module);
    return manifest;
}

// A setting of the manifest as the system's activation context gives it, as Windows' loader
// sees it; empty when the manifest does not parse or lacks it.
QString activationSetting(const QString &program, const wchar_t *settingsNamespace, const wchar_t *name)
{
    ACTCTXW context{};
    context.cbSize = sizeof(context);
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = reinterpret_cast<const wchar_t *>(program.utf16());
    context.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE handle = CreateActCtxW(&context);
    if (handle == INVALID_HANDLE_VALUE)
        return QString();
    wchar_t value[128] = {};
    SIZE_T written = 0;
    const bool found = QueryActCtxSettingsW(0, handle, settingsNamespace, name, value, ARRAYSIZE(value), &written);
    ReleaseActCtx(handle);
    return found ? QString::fromWCharArray(value) : QString();
}

struct ManifestFacts {
    QString executionLevel;
    QStringList supportedOs;
    QString commonControls;
};

ManifestFacts factsOf(const QByteArray &manifest)
{
    ManifestFacts facts;
    QXmlStreamReader xml(manifest);
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("requestedExecutionLevel"))
            facts.executionLevel = attributes.value("level").toString();
        else if (xml.name() == QLatin1String("supportedOS"))
            facts.supportedOs << attributes.value("Id").toString();
        else if (xml.name() == QLatin1String("assemblyIdentity")
                 && attributes.value("name") == QLatin1String("Microsoft.Windows.Common-Controls"))
            facts.commonControls = attributes.value("version").toString();
    }
    return facts;
}

bool setLogPixels(DWORD dpi)
{
    return RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi, sizeof(dpi))
        == ERROR_SUCCESS;
}

QString screenLine(const TestFolder &folder, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        for (const QString &line : folder.logLines()) {
            if (line.startsWith(QLatin1String("Init ## Screen: ")))
                return line;
        }
        QTest::qWait(200);
    }
    return QString();
}

// Ends every launcher: the one a Wine desktop started is no child of this test.
void endLaunchers()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (QString::fromWCharArray(entry.szExeFile).compare(QLatin1String("Tavrix.exe"), Qt::CaseInsensitive) != 0)
            continue;
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, 10000);
            CloseHandle(process);
        }
    }
    CloseHandle(snapshot);
}

} // namespace

class TestProgramManifest : public QObject
{
    Q_OBJECT

private slots:
    void embeddedAsWindowsReadsIt_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("launcher") << "Tavrix.exe";
        QTest::newRow("updater") << "Updater.exe";
    }
    void embeddedAsWindowsReadsIt()
    {
        QFETCH(QString, program);
        const QString path = programPath(program);
        const QByteArray manifest = manifestOf(path);
        QVERIFY2(!manifest.isEmpty(), "no RT_MANIFEST resource 1");
        const ManifestFacts facts = factsOf(manifest);
        QCOMPARE(facts.executionLevel, QStringLiteral("asInvoker"));
        QVERIFY(facts.supportedOs.contains(windows10Id));
        for (const QString &id : olderSystemIds)
            QVERIFY(facts.supportedOs.contains(id));
        QCOMPARE(facts.commonControls, QStringLiteral("6.0.0.0"));
        // Per monitor, version 2 first; systems that do not know it take the next entry.
        QCOMPARE(activationSetting(path, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
                 QStringLiteral("PerMonitorV2, PerMonitor"));
        QCOMPARE(activationSetting(path, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
                 QStringLiteral("true/pm"));
    }

    // The launcher at each DPI setting of Windows, on a screen of its own size (a Wine desktop):
    // DPI aware, the scale the setting asks for or the largest at which the window fits, and the
    // window with its title bar within the screen.
    void launcherFitsEachDpi_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<double>("scale");
        // 0 for a scale lowered to fit.
        QTest::newRow("1366x768 96") << "1366x768" << 96 << 1.0;
        QTest::newRow("1366x768 120") << "1366x768" << 120 << 0.0;
        QTest::newRow("1366x768 144") << "1366x768" << 144 << 0.0;
        QTest::newRow("1366x768 192") << "1366x768" << 192 << 0.0;
        QTest::newRow("1920x1080 120") << "1920x1080" << 120 << 1.25;
        QTest::newRow("1920x1080 144") << "1920x1080" << 144 << 1.5;
        QTest::newRow("1920x1080 192") << "1920x1080" << 192 << 0.0;
    }
    void launcherFitsEachDpi()
    {
        QFETCH(QString, screen);
        QFETCH(int, dpi);
        QFETCH(double, scale);
        QVERIFY(setLogPixels(DWORD(dpi)));
        // A launcher folder of its own (the Windows launcher keeps its files beside itself),
        // with the build's Qt and the windows platform.
        TestFolder folder;
        QVERIFY(QFile::copy(programPath("Tavrix.exe"), folder.filePath("Tavrix.exe")));
        folder.write("Updater.exe", "");
        QProcessEnvironment environment = programEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("QT_QPA_FONTDIR");
        const QString bin = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
        environment.insert("PATH", bin + ";" + environment.value("PATH"));
        environment.insert("QT_PLUGIN_PATH", bin);
        QProcess desktop;
        desktop.setProcessEnvironment(environment);
        desktop.setProgram(QStringLiteral("explorer.exe"));
        desktop.setArguments({QStringLiteral("/desktop=tavrix%1,%2").arg(dpi).arg(screen),
                              QDir::toNativeSeparators(folder.filePath("Tavrix.exe")), QStringLiteral("-d"),
                              QStringLiteral("http://127.0.0.1:1")});
        desktop.setWorkingDirectory(folder.path());
        desktop.start();
        QVERIFY(desktop.waitForStarted());
        const QString line = screenLine(folder, 60000);
        endLaunchers();
        desktop.waitForFinished(10000);
        QVERIFY2(!line.isEmpty(), "the launcher wrote no screen line");
        qInfo().noquote() << line;
        const QRegularExpression figures(
            QStringLiteral("^Init ## Screen: (\\d+)x(\\d+) available at (-?\\d+),(-?\\d+), (\\d+) dpi, DPI awareness "
                           "([a-z0-9 -]+); scale ([0-9.]+).*, (\\d+)x(\\d+) with its frame\\) at (-?\\d+),(-?\\d+)$"));
        const QRegularExpressionMatch match = figures.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        auto number = [&](int group) { return match.captured(group).toInt(); };
        const QRect area(number(3), number(4), number(1), number(2));
        const QRect outer(number(10), number(11), number(8), number(9));
        QCOMPARE(number(5), dpi);
        QVERIFY(match.captured(6).startsWith(QLatin1String("per-monitor")));
        QVERIFY2(area.contains(outer), qPrintable(line));
        const double used = match.captured(7).toDouble();
        if (scale > 0) {
            QCOMPARE(used, scale);
        } else {
            QVERIFY(used < dpi / 96.0);
            QVERIFY(line.contains(QLatin1String("lowered so that the window fits")));
        }
    }

    void cleanupTestCase()
    {
        setLogPixels(96);
    }
};

QTEST_GUILESS_MAIN(TestProgramManifest)
#include "test_programmanifest_win.moc"
