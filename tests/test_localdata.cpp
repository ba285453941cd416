/*
 * Checks the launcher's identity data, log reset and rules prompt through a LocalData built on a
 * desktop that records boxes and plays back scripted answers. Each test creates the folder, then
 * the desktop, then LocalData, whose constructor already writes settings.xml and LOG.txt into the
 * current folder. Results are then read from desktop.shown, the stored settings or the files.
 * Because locals die in reverse order, the desktop outlives the LocalData that was given its
 * address.
 */
#include "launchersettings.h"
#include "localdata.h"
#include "scripteddesktop.h"
#include "testfolder.h"

#include <QDir>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtTest>

class TestLocalData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void identityComesFromTheEmbeddedFile()
    {
        TestFolder folder;
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        QCOMPARE(data.name, QString("Tavrix"));
        QCOMPARE(data.version, QString("2.4.1"));
        QCOMPARE(data.releaseType, QString("Beta"));
        // Type and version are joined by an underscore, so "ubuntu" and "22.04" give
        // "ubuntu_22.04".
        QCOMPARE(data.clientOs, QSysInfo::productType() + "_" + QSysInfo::productVersion());
        QCOMPARE(data.cpuArchitecture, QSysInfo::currentCpuArchitecture());
        QVERIFY(data.titleSuffix.isEmpty());
        QCOMPARE(data.installError, LocalData::None);
        QCOMPARE(data.userAgent(),
                 QByteArray("Mozilla/5.0 (" + data.clientOs.toUtf8() + " " + data.cpuArchitecture.toUtf8() + ") Tavrix 2.4.1"));
        // The comparison above builds its expectation from data's own fields and would also hold
        // if they were empty; \S+ demands real text in each place.
        QVERIFY(QRegularExpression("^Mozilla/5\\.0 \\(\\S+_\\S+ \\S+\\) Tavrix 2\\.4\\.1$")
                    .match(QString::fromUtf8(data.userAgent())).hasMatch());
        QCOMPARE(data.manifestMagic, QByteArray("KVTZ"));
        QCOMPARE(data.manifestSignature.size(), 14);
        QCOMPARE(data.manifestVersion, QString("2.2"));
        // The count-and-character constructor is needed: built from the literal "\0", the array
        // would stop at the zero and be empty.
        QCOMPARE(data.terminatorByte, QByteArray(1, '\0'));
        QCOMPARE(data.baseGameArchiveName, QString("GameBaseFiles.zip"));
        // The constructor loads the settings, creating the file on a first run.
        QCOMPARE(getSettingsLauncher("reinstall_base_game"), QString("1"));
        QVERIFY(QFile::exists("settings.xml"));
    }

    void messageBoxesAreTitledWithNameAndVersion()
    {
        TestFolder folder;
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        // One answer is queued for two questions. The first takes it and returns true; the second
        // finds the queue empty and counts as no.
        desktop.answers.enqueue(true);
        data.showMessage("Hello");
        QVERIFY(data.askYesNo("Update?"));
        QVERIFY(!data.askYesNo("Again?"));
        QCOMPARE(desktop.shown.size(), 3);
        for (const auto &shown : desktop.shown)
            QCOMPARE(shown.title, QString("Tavrix 2.4.1"));
        QCOMPARE(desktop.shown[0].kind, QString("information"));
        QCOMPARE(desktop.shown[0].text, QString("Hello"));
        QCOMPARE(desktop.shown[1].kind, QString("question"));
    }

    void resetLogRemovesTheOldRun()
    {
        TestFolder folder;
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        QVERIFY(folder.read("LOG.txt").contains("Init ## Settings file is missing"));
        data.resetLog();
        QVERIFY(!QFile::exists("LOG.txt"));
        // The log is already gone here, and a missing file must not be reported as a failure.
        data.resetLog();
        QVERIFY(desktop.shown.isEmpty());
    }

    void resetLogThatCannotRemoveTellsThePlayer()
    {
        TestFolder folder;
        // A non-empty folder named LOG.txt cannot be removed as a file. It must exist before
        // LocalData is built, or the constructor would create the file instead.
        QDir().mkpath("LOG.txt/keep");
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        data.resetLog();
        QCOMPARE(desktop.shown.size(), 1);
        QCOMPARE(desktop.shown[0].text, QString("cannot_reset_the_log_file_msg"));
    }

    void rulesPromptDecidesByTheCheckBoxOnly_data()
    {
        QTest::addColumn<QList<bool>>("clicks");
        QTest::addColumn<QString>("agreed");
        QTest::newRow("never ticked") << QList<bool>{} << "0";
        QTest::newRow("ticked") << QList<bool>{true} << "1";
        // One tick is enough: unticking afterwards leaves agree_rules at 1.
        QTest::newRow("ticked then unticked") << QList<bool>{true, false} << "1";
    }
    void rulesPromptDecidesByTheCheckBoxOnly()
    {
        QFETCH(QList<bool>, clicks);
        QFETCH(QString, agreed);
        TestFolder folder;
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        // The clicks are scripted first because the prompt plays them while askRulesAgreement
        // runs.
        desktop.rulesClicks = clicks;
        data.askRulesAgreement("https://rules.example.org/page?a=1&b=2");
        QCOMPARE(getSettingsLauncher("agree_rules"), agreed);
        QCOMPARE(desktop.shown.size(), 1);
        QCOMPARE(desktop.shown[0].title, QString("Tavrix 2.4.1"));
        QCOMPARE(desktop.shown[0].text,
                 QString("pls_read_rulse\n<a href='https://rules.example.org/page?a=1&amp;b=2'>open_rules</a>"));
        QCOMPARE(desktop.rulesCheckBoxText, QString("rules_read"));
    }

    // The href sits in single quotes, so an apostrophe must become &#39;, which toHtmlEscaped
    // alone does not do. Links with other schemes leave just the message key and its newline.
    void rulesLinkCannotInjectMarkup_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("text");
        QTest::newRow("quote breaks out of href")
            << "https://rules.example.org/x' onmouseover='alert(1)"
            << "pls_read_rulse\n<a href='https://rules.example.org/x&#39; onmouseover=&#39;alert(1)'>open_rules</a>";
        QTest::newRow("markup in link") << "https://rules.example.org/<b>big</b>"
                                        << "pls_read_rulse\n<a href='https://rules.example.org/&lt;b&gt;big&lt;/b&gt;'>open_rules</a>";
        QTest::newRow("script scheme offers no link") << "javascript:alert(1)" << "pls_read_rulse\n";
        QTest::newRow("local file offers no link") << "file:///etc/passwd" << "pls_read_rulse\n";
        QTest::newRow("empty link offers no link") << "" << "pls_read_rulse\n";
    }
    void rulesLinkCannotInjectMarkup()
    {
        QFETCH(QString, link);
        QFETCH(QString, text);
        TestFolder folder;
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        data.askRulesAgreement(link);
        QCOMPARE(desktop.shown.size(), 1);
        QCOMPARE(desktop.shown[0].text, text);
    }
};

// Creates a QCoreApplication, so the tests need no display but cannot create widgets.
QTEST_GUILESS_MAIN(TestLocalData)
#include "test_localdata.moc"
