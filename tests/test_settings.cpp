#include "launchersettings.h"
#include "testfolder.h"

#include <QDir>
#include <QtTest>

namespace {

using Values = QMap<QString, QString>;

const Values defaults = {
    {"agree_rules", "0"}, {"auto_check_update", "1"}, {"language", ""}, {"login", ""},
    {"pass", ""}, {"path_to_game", ""}, {"reinstall_base_game", "0"}, {"skiped_FE_ATTRIB", ""},
};
const QString digest = "a94a8fe5ccb19ba61c4c0873d391e987982fbbd3";

// The exact bytes the launcher writes for these values.
QByteArray settingsFile(const Values &values)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SETTINGS>\n";
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text += "    <" + it.key().toUtf8() + ">" + it.value().toUtf8() + "</" + it.key().toUtf8() + ">\n";
    return text + "</SETTINGS>";
}

Values with(Values values, const Values &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

Values without(Values values, const QString &key)
{
    values.remove(key);
    return values;
}

void freshRead()
{
    settingsMap.clear();
    readSettingsLauncher();
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void readingAFile_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Values>("expectedValues");
        QTest::addColumn<QByteArray>("expectedFile");

        const Values stored = with(defaults, {{"login", "racer@example.org"}, {"language", "en"}});
        QTest::newRow("missing file is created, base game offered")
            << false << QByteArray() << with(defaults, {{"reinstall_base_game", "1"}})
            << settingsFile(with(defaults, {{"reinstall_base_game", "1"}}));
        QTest::newRow("complete file is left alone")
            << true << settingsFile(stored) << stored << settingsFile(stored);
        QTest::newRow("lacking a key with an empty default is not rewritten")
            << true << settingsFile(without(stored, "login")) << with(stored, {{"login", ""}})
            << settingsFile(without(stored, "login"));
        QTest::newRow("lacking auto_check_update is rewritten with 1")
            << true << settingsFile(without(stored, "auto_check_update")) << stored << settingsFile(stored);
        QTest::newRow("empty auto_check_update stays empty")
            << true << settingsFile(with(stored, {{"auto_check_update", ""}}))
            << with(stored, {{"auto_check_update", ""}}) << settingsFile(with(stored, {{"auto_check_update", ""}}));
        QByteArray unknown = settingsFile(without(stored, "agree_rules"));
        unknown.replace("<SETTINGS>\n", "<SETTINGS>\n    <favourite_car>RX-7</favourite_car>\n");
        QTest::newRow("unknown element is dropped at the next write") << true << unknown << stored << settingsFile(stored);
        QTest::newRow("later element of the same name wins")
            << true << QByteArray("<SETTINGS><language>ru</language><language>en</language></SETTINGS>")
            << with(defaults, {{"language", "en"}}) << settingsFile(with(defaults, {{"language", "en"}}));
        QTest::newRow("malformed file keeps what was read, not treated as missing")
            << true << QByteArray("<?xml version=\"1.0\"?>\n<SETTINGS>\n<login>racer@example.org</login>\n<language>en")
            << with(defaults, {{"login", "racer@example.org"}})
            << settingsFile(with(defaults, {{"login", "racer@example.org"}}));
        QTest::newRow("element with children ends reading")
            << true << QByteArray("<SETTINGS><language>en</language><login><b>x</b></login><path_to_game>/g</path_to_game></SETTINGS>")
            << with(defaults, {{"language", "en"}}) << settingsFile(with(defaults, {{"language", "en"}}));
        QTest::newRow("escaped characters survive")
            << true << settingsFile(with(defaults, {{"path_to_game", "/games/R&amp;D &lt;1&gt;/nfsw.exe"}}))
            << with(defaults, {{"path_to_game", "/games/R&D <1>/nfsw.exe"}})
            << settingsFile(with(defaults, {{"path_to_game", "/games/R&amp;D &lt;1&gt;/nfsw.exe"}}));
    }
    void readingAFile()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        QFETCH(Values, expectedValues);
        QFETCH(QByteArray, expectedFile);
        TestFolder folder;
        if (present)
            folder.write("settings.xml", content);

        freshRead();

        QCOMPARE(settingsMap, expectedValues);
        for (auto it = expectedValues.cbegin(); it != expectedValues.cend(); ++it)
            QCOMPARE(getSettingsLauncher(it.key()), it.value());
        QCOMPARE(folder.read("settings.xml"), expectedFile);
        const QStringList missingLine = {"Init ## Settings file is missing, creating a new one."};
        QCOMPARE(folder.logLines(), present ? QStringList() : missingLine);
    }

    void changesRestoreDefaultsAndRewrite()
    {
        TestFolder folder;
        folder.write("settings.xml", settingsFile(with(defaults, {{"auto_check_update", ""}, {"agree_rules", ""}})));
        freshRead();
        QCOMPARE(getSettingsLauncher("agree_rules"), QString());

        updateSettingsLauncher("language", "en");

        QCOMPARE(folder.read("settings.xml"), settingsFile(with(defaults, {{"language", "en"}})));
        QCOMPARE(folder.logLines(), QStringList{"updateSettingsLauncher('language', 'en')"});
        QVERIFY(getSettingsLauncher("no_such_key").isEmpty());
    }

    void changeLinesMaskCredentials_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line");
        QTest::newRow("login") << "login" << "racer@example.org" << "updateSettingsLauncher('login', [secret])";
        QTest::newRow("pass") << "pass" << digest << "updateSettingsLauncher('pass', [secret])";
        QTest::newRow("empty login") << "login" << "" << "updateSettingsLauncher('login', '')";
        QTest::newRow("empty pass") << "pass" << "" << "updateSettingsLauncher('pass', '')";
        QTest::newRow("other key") << "skiped_FE_ATTRIB" << "1" << "updateSettingsLauncher('skiped_FE_ATTRIB', '1')";
    }
    void changeLinesMaskCredentials()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, line);
        TestFolder folder;
        freshRead();
        QFile::remove("LOG.txt");
        updateSettingsLauncher(key, value);
        QCOMPARE(folder.logLines(), QStringList{line});
        QCOMPARE(getSettingsLauncher(key), value);
    }

    void readOnlyFileIsWrittenAgain()
    {
        TestFolder folder;
        folder.write("settings.xml", settingsFile(defaults));
        QFile::setPermissions("settings.xml", QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        freshRead();
        updateSettingsLauncher("language", "ru");
        QVERIFY(QFileInfo("settings.xml").isWritable());
        QCOMPARE(folder.read("settings.xml"), settingsFile(with(defaults, {{"language", "ru"}})));
    }

    void unwritableFileKeepsValuesInMemory()
    {
        TestFolder folder;
        QDir().mkdir("settings.xml");
        freshRead();
        updateSettingsLauncher("language", "en");
        QCOMPARE(getSettingsLauncher("language"), QString("en"));
        QCOMPARE(folder.logLines(), (QStringList{"Init ## Settings file is missing, creating a new one.",
                                                 "Settings !! Couldn't write settings.xml",
                                                 "updateSettingsLauncher('language', 'en')",
                                                 "Settings !! Couldn't write settings.xml"}));
    }

    void passIsStoredProtected()
    {
        TestFolder folder;
        freshRead();
        updateSettingsLauncher("login", "racer@example.org");
        updateSettingsLauncher("pass", digest);

        const QByteArray file = folder.read("settings.xml");
        QVERIFY(!file.contains(digest.toLatin1()));
        QVERIFY(file.contains("<pass>prot1:"));
        QVERIFY(!folder.read("LOG.txt").contains(digest.toLatin1()));
        QVERIFY(!folder.read("LOG.txt").contains("racer@example.org"));
#ifndef Q_OS_WIN
        // Windows protects it for the user account itself; Linux with a key only the user can read.
        const QString keyFile = folder.filePath(".config/Tavrix/user.key");
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QVERIFY(QFile::exists(keyFile));
        QCOMPARE(QFile::permissions(keyFile) & (others | QFileDevice::ExeOwner), QFileDevice::Permissions());
#endif

        freshRead();
        QCOMPARE(getSettingsLauncher("pass"), digest);
        QCOMPARE(getSettingsLauncher("login"), QString("racer@example.org"));
        updateSettingsLauncher("language", "en");
        QVERIFY(folder.read("settings.xml") != file);
        QVERIFY(!folder.read("settings.xml").contains(digest.toLatin1()));
    }

    void passProtectedForAnotherUserReadsEmpty()
    {
        TestFolder folder;
        freshRead();
        updateSettingsLauncher("pass", digest);
        const QByteArray file = folder.read("settings.xml");

        TestFolder otherUser;
#ifndef Q_OS_WIN
        // Another home folder is another user's key; on Windows the account itself would differ.
        otherUser.write("settings.xml", file);
        freshRead();
        QCOMPARE(getSettingsLauncher("pass"), QString());
#endif

        QByteArray damaged = file;
        damaged.replace("<pass>prot1:", "<pass>prot1:AAAA");
        otherUser.write("settings.xml", damaged);
        freshRead();
        QCOMPARE(getSettingsLauncher("pass"), QString());
    }

    void plainDigestFromAnOlderFileIsProtectedAtTheNextWrite()
    {
        TestFolder folder;
        folder.write("settings.xml", settingsFile(with(defaults, {{"pass", digest}})));
        freshRead();
        QCOMPARE(getSettingsLauncher("pass"), digest);
        QVERIFY(folder.read("settings.xml").contains(digest.toLatin1()));

        updateSettingsLauncher("agree_rules", "1");
        QVERIFY(!folder.read("settings.xml").contains(digest.toLatin1()));
        freshRead();
        QCOMPARE(getSettingsLauncher("pass"), digest);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
