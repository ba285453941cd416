#include "launchersettings.h"
#include "localdata.h"
#include "refserverprocess.h"
#include "scripteddesktop.h"
#include "serverdata.h"
#include "testfolder.h"

#include <QDir>
#include <QProcess>
#include <QTranslator>
#include <QtTest>

namespace {

QByteArray channel(const QByteArray &name, const QByteArray &version, const QByteArray &changes)
{
    return "<" + name + "><last_version>" + version + "</last_version><change_list>" + changes + "</change_list></"
           + name + ">";
}

} // namespace

class TestCheckUpdate : public QObject
{
    Q_OBJECT

    QTranslator english;

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(resources);
        Q_INIT_RESOURCE(translations);
        QVERIFY(english.load(":/resources/translations/tavrix_en.qm"));
        QCoreApplication::installTranslator(&english);
    }

    void publishedVersionsAreOffered_data()
    {
        QTest::addColumn<QString>("autoCheck");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("question");
        const QByteArray beta = channel("Beta", "2.4.2", "Faster file check");
        const QString newBeta = "CheckUpdate() | New Beta version 2.4.2 found";
        const QString betaQuestion = "New Beta version 2.4.2 found. Update?\nFaster file check";
        QTest::newRow("Release and Beta channels")
            << "1" << true << "<launcher>" + channel("Release", "3.0.0", "Release notes") + beta + "</launcher>"
            << QStringList{"CheckUpdate", newBeta} << betaQuestion;
        QTest::newRow("change list first")
            << "1" << true
            << QByteArray("<launcher><Beta><change_list>Faster file check</change_list><last_version>2.4.2</last_version></Beta></launcher>")
            << QStringList{"CheckUpdate", newBeta} << betaQuestion;
        QTest::newRow("empty switch still checks")
            << "" << true << "<launcher>" + beta + "</launcher>" << QStringList{"CheckUpdate", newBeta} << betaQuestion;
        QTest::newRow("older version is offered too")
            << "1" << true << "<root><launcher>" + channel("Beta", "2.4.0", "Back to stable") + "</launcher></root>"
            << QStringList{"CheckUpdate", "CheckUpdate() | New Beta version 2.4.0 found"}
            << "New Beta version 2.4.0 found. Update?\nBack to stable";
        QTest::newRow("same version")
            << "1" << true << "<launcher>" + channel("Beta", "2.4.1", "Nothing") + "</launcher>"
            << QStringList{"CheckUpdate", "CheckUpdate() | No new Beta version found"} << "";
        QTest::newRow("only another channel")
            << "1" << true << "<launcher>" + channel("Release", "3.0.0", "x") + "</launcher>"
            << QStringList{"CheckUpdate"} << "";
        QTest::newRow("no launcher element") << "1" << true << "<other>" + beta + "</other>"
                                             << QStringList{"CheckUpdate"} << "";
        QTest::newRow("malformed") << "1" << true << QByteArray("<launcher><Beta><last_version>2.4.2</Beta>")
                                   << QStringList{"CheckUpdate"} << "";
        QTest::newRow("switched off") << "0" << true << "<launcher>" + beta + "</launcher>"
                                      << QStringList{"CheckUpdate", "CheckUpdate | auto_check_update off"} << "";
        QTest::newRow("missing file") << "1" << false << QByteArray()
                                      << QStringList{"CheckUpdate", "CheckUpdate | failed_check-update"} << "";
    }
    void publishedVersionsAreOffered()
    {
        QFETCH(QString, autoCheck);
        QFETCH(bool, present);
        QFETCH(QByteArray, description);
        QFETCH(QStringList, lines);
        QFETCH(QString, question);
        TestFolder folder;
        const QString data = folder.filePath("server");
        QDir().mkpath(data + "/content");
        if (present)
            QVERIFY(writeFile(data + "/content/launcher.xml", description));
        RefServerProcess server(data);
        ScriptedDesktop desktop;
        LocalData localData(&desktop);
        ServerData serverData(&localData);
        serverData.customHost = server.url();
        settingsMap.insert("auto_check_update", autoCheck);
        QFile::remove("LOG.txt");

        serverData.CheckUpdate();

        QCOMPARE(folder.logLines(), lines);
        QCOMPARE(desktop.shown.size(), question.isEmpty() ? 0 : 1);
        if (!question.isEmpty()) {
            QCOMPARE(desktop.shown[0].kind, QString("question"));
            QCOMPARE(desktop.shown[0].title, QString("Tavrix 2.4.1"));
            QCOMPARE(desktop.shown[0].text, question);
        }
        QCOMPARE(server.requests().size(), autoCheck == "0" ? 0 : 1);
    }

    void acceptedUpdateStartsTheUpdaterAndEnds()
    {
        TestFolder folder;
        const QString data = folder.filePath("server");
        QVERIFY(writeFile(data + "/content/launcher.xml", "<launcher>" + channel("Beta", "2.4.2", "x") + "</launcher>"));
        RefServerProcess server(data);
#ifdef Q_OS_WIN
        // The Win32 substitute game records its arguments where it runs: the updater gets none.
        QVERIFY(QFile::copy(FAKEGAME_BINARY, folder.filePath("Updater.exe")));
        const QString started = folder.filePath("fakegame-arguments.txt");
#else
        QVERIFY(writeFile(folder.filePath("Updater"), "#!/bin/sh\ntouch updater-started\n"));
        QFile::setPermissions(folder.filePath("Updater"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString started = folder.filePath("updater-started");
#endif

        QProcess harness;
        harness.setWorkingDirectory(folder.path());
        harness.setStandardOutputFile(QProcess::nullDevice());
        harness.setStandardErrorFile(folder.filePath("harness-output.txt"));
        harness.start(CHECKUPDATE_HARNESS, {server.url()});
        QVERIFY(harness.waitForFinished(15000));
        QCOMPARE(harness.exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(started); }, 5000));
        QCOMPARE(folder.read(QFileInfo(started).fileName()), QByteArray());
        QVERIFY(folder.logLines().contains("CheckUpdate() | New Beta version 2.4.2 found"));
        QVERIFY(!folder.read("LOG.txt").contains("Quit ##"));
    }
};

QTEST_GUILESS_MAIN(TestCheckUpdate)
#include "test_checkupdate.moc"
