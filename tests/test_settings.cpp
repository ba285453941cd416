/*
 * Checks how the launcher keeps its settings, both in settingsMap and in settings.xml, and how the
 * password in them is protected by a separate key. A typical test makes a TestFolder, puts a
 * settings.xml there, calls freshRead(), changes a value with updateSettingsLauncher() and
 * compares the values, the exact bytes of the file and the log. settingsMap is global and outlives
 * a test, so a test that reads has to start from a cleared map or show that reading replaces the
 * old values. The later tests put links, damaged keys, oversized files and a full disk in the way.
 */
#include "diskofitsown.h"
#include "launcherfolders.h"
#include "launchersettings.h"
#include "localdata.h"
#include "scripteddesktop.h"
#include "testfolder.h"

#include <QDir>
#include <QtTest>

namespace {

using Values = QMap<QString, QString>;

// The full set of keys with the values a key gets when the file does not give one. A missing file
// is the exception: it sets reinstall_base_game to 1.
const Values defaults = {
    {"agree_rules", "0"}, {"auto_check_update", "1"}, {"language", ""}, {"login", ""},
    {"pass", ""}, {"path_to_game", ""}, {"reinstall_base_game", "0"}, {"skiped_FE_ATTRIB", ""},
};
// A sample password digest. Tests search the file and the log for this very text to show that it
// is not written there in the clear.
const QString digest = "a94a8fe5ccb19ba61c4c0873d391e987982fbbd3";

// The exact bytes the launcher writes for these values.
QByteArray settingsFile(const Values &values)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SETTINGS>\n";
    // QMap goes through its keys in sorted order, and the file must list them in that order too.
    // Values are not escaped here, so a row with special characters passes them already escaped,
    // as in R&amp;D.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text += "    <" + it.key().toUtf8() + ">" + it.value().toUtf8() + "</" + it.key().toUtf8() + ">\n";
    return text + "</SETTINGS>";
}

// Works on its own copy, so defaults and stored stay as they are. A key that is already there gets
// the new value.
Values with(Values values, const Values &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

// Drops the element altogether, which is not the same as leaving it empty: a file without
// auto_check_update reads as 1, one with an empty element reads as empty.
Values without(Values values, const QString &key)
{
    values.remove(key);
    return values;
}

// Stands for a new start of the launcher: with the map cleared, a value can only come from the
// file or the defaults, not from an earlier step or test.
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
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    // Each row gives the values expected in memory and the file expected after reading, because
    // reading can itself write the file. It does so when the file is missing or lacks a key whose
    // default is not empty.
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
        // The default of login is empty, so filling it in changes nothing worth saving and the
        // file keeps its bytes.
        QTest::newRow("lacking a key with an empty default is not rewritten")
            << true << settingsFile(without(stored, "login")) << with(stored, {{"login", ""}})
            << settingsFile(without(stored, "login"));
        QTest::newRow("lacking auto_check_update is rewritten with 1")
            << true << settingsFile(without(stored, "auto_check_update")) << stored << settingsFile(stored);
        QTest::newRow("empty auto_check_update stays empty")
            << true << settingsFile(with(stored, {{"auto_check_update", ""}}))
            << with(stored, {{"auto_check_update", ""}}) << settingsFile(with(stored, {{"auto_check_update", ""}}));
        // Taking out agree_rules, whose default is "0", is what makes reading rewrite this file.
        // Only that rewrite drops the unknown element, so without it the row would find the
        // element still there.
        QByteArray unknown = settingsFile(without(stored, "agree_rules"));
        unknown.replace("<SETTINGS>\n", "<SETTINGS>\n    <favourite_car>RX-7</favourite_car>\n");
        QTest::newRow("unknown element is dropped at the next write") << true << unknown << stored << settingsFile(stored);
        QTest::newRow("later element of the same name wins")
            << true << QByteArray("<SETTINGS><language>ru</language><language>en</language></SETTINGS>")
            << with(defaults, {{"language", "en"}}) << settingsFile(with(defaults, {{"language", "en"}}));
        // The login is closed and therefore kept, while the language is cut off before its end tag
        // and falls back to empty. The file did exist, so reinstall_base_game stays 0.
        QTest::newRow("malformed file keeps what was read, not treated as missing")
            << true << QByteArray("<?xml version=\"1.0\"?>\n<SETTINGS>\n<login>racer@example.org</login>\n<language>en")
            << with(defaults, {{"login", "racer@example.org"}})
            << settingsFile(with(defaults, {{"login", "racer@example.org"}}));
        // The child inside login stops the reading there: the language before it is kept, the path
        // after it is never reached.
        QTest::newRow("element with children ends reading")
            << true << QByteArray("<SETTINGS><language>en</language><login><b>x</b></login><path_to_game>/g</path_to_game></SETTINGS>")
            << with(defaults, {{"language", "en"}}) << settingsFile(with(defaults, {{"language", "en"}}));
        // In memory the path has a plain & and angle brackets, in the file their escaped forms.
        // All the keys are present, so the file is not rewritten.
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
        // The accessor has to agree with the map for each key, including those filled in from the
        // defaults.
        for (auto it = expectedValues.cbegin(); it != expectedValues.cend(); ++it)
            QCOMPARE(getSettingsLauncher(it.key()), it.value());
        QCOMPARE(folder.read("settings.xml"), expectedFile);
        const QStringList missingLine = {"Init ## Settings file is missing, creating a new one."};
        QCOMPARE(folder.logLines(), present ? QStringList() : missingLine);
    }

    // Reading leaves empty values empty, but a change puts defaults back before it writes. Here
    // auto_check_update goes from empty to 1 and agree_rules from empty to 0, though only the
    // language was changed.
    void changesRestoreDefaultsAndRewrite()
    {
        TestFolder folder;
        folder.write("settings.xml", settingsFile(with(defaults, {{"auto_check_update", ""}, {"agree_rules", ""}})));
        freshRead();
        QCOMPARE(getSettingsLauncher("agree_rules"), QString());

        updateSettingsLauncher("language", "en");

        QCOMPARE(folder.read("settings.xml"), settingsFile(with(defaults, {{"language", "en"}})));
        QCOMPARE(folder.logLines(), QStringList{"updateSettingsLauncher('language', 'en')"});
        // A key that does not exist gives an empty string and no error.
        QVERIFY(getSettingsLauncher("no_such_key").isEmpty());
    }

    // Only a login or password that is not empty is masked. An empty one shows as '', so the log
    // still tells that it was cleared.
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
        // With no settings.xml in the folder, freshRead() has logged that it creates one. Removing
        // the log leaves only the line of the change.
        QFile::remove("LOG.txt");
        updateSettingsLauncher(key, value);
        QCOMPARE(folder.logLines(), QStringList{line});
        // The mask is for the log alone; the value itself is stored unchanged.
        QCOMPARE(getSettingsLauncher(key), value);
    }

    void readOnlyFileIsWrittenAgain()
    {
        TestFolder folder;
        folder.write("settings.xml", settingsFile(defaults));
        // The file is complete, so freshRead() does not write it and the update is the first to
        // meet the missing write permission. It must get past that and leave the file writable.
        QFile::setPermissions("settings.xml", QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        freshRead();
        updateSettingsLauncher("language", "ru");
        QVERIFY(QFileInfo("settings.xml").isWritable());
        QCOMPARE(folder.read("settings.xml"), settingsFile(with(defaults, {{"language", "ru"}})));
    }

    void unwritableFileKeepsValuesInMemory()
    {
        TestFolder folder;
        // A folder in place of the file cannot be opened or overwritten as one, even by root, for
        // whom a read-only file would be no obstacle.
        QDir().mkdir("settings.xml");
        freshRead();
        updateSettingsLauncher("language", "en");
        QCOMPARE(getSettingsLauncher("language"), QString("en"));
        // The write fails twice, once while reading, which tries to create the file, and once for
        // the change. The change is logged before its write is attempted.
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
        // The prefix marks a protected value. One without it is taken as a plain digest, which a
        // later test relies on.
        QVERIFY(file.contains("<pass>prot1:"));
        QVERIFY(!folder.read("LOG.txt").contains(digest.toLatin1()));
        QVERIFY(!folder.read("LOG.txt").contains("racer@example.org"));
#ifndef Q_OS_WIN
        // Windows protects it for the user account itself; Linux with a key only the user can read.
        const QString keyFile = folder.filePath(".config/Tavrix/user.key");
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QVERIFY(QFile::exists(keyFile));
        // Group and others must have no rights at all, and the owner no right to execute, which
        // leaves at most reading and writing for the owner.
        QCOMPARE(QFile::permissions(keyFile) & (others | QFileDevice::ExeOwner), QFileDevice::Permissions());
#endif

        freshRead();
        QCOMPARE(getSettingsLauncher("pass"), digest);
        QCOMPARE(getSettingsLauncher("login"), QString("racer@example.org"));
        // Any change writes the whole file, so the password has to be protected anew even when
        // another key was changed.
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

        // From here on settings.xml is read from this second folder, where no key has been made.
        TestFolder otherUser;
#ifndef Q_OS_WIN
        // Another home folder is another user's key; on Windows the account itself would differ.
        otherUser.write("settings.xml", file);
        freshRead();
        QCOMPARE(getSettingsLauncher("pass"), QString());
#endif

        QByteArray damaged = file;
        // Four more characters after the prefix spoil the protected value but leave it marked as
        // one. It must read as empty, not as some wrong password.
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
        // Reading alone does not convert the old form: the file is complete, so it is not
        // rewritten and still holds the plain digest. The next change, of whatever key, protects
        // it.
        QVERIFY(folder.read("settings.xml").contains(digest.toLatin1()));

        updateSettingsLauncher("agree_rules", "1");
        QVERIFY(!folder.read("settings.xml").contains(digest.toLatin1()));
        freshRead();
        QCOMPARE(getSettingsLauncher("pass"), digest);
    }

    // The limit is 65536 bytes. A file of exactly that size is read to its last element; in a
    // larger one only the values before the long one survive, and the log notes the cut.
    void oversizedFileReadsAsMalformed_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<Values>("expectedValues");
        QTest::addColumn<bool>("noted");
        const Values read = with(defaults, {{"language", "en"}, {"login", "racer@example.org"}});
        QTest::newRow("64 KiB exactly is read whole") << qint64(64 * 1024) << with(read, {{"path_to_game", "/g/nfsw.exe"}}) << false;
        QTest::newRow("one byte more is cut") << qint64(64 * 1024 + 1) << read << true;
        // The cast gives the value the type of its column, which has to match exactly; 1200 * 1024
        // * 1024 is 1258291200 and would fit an int.
        QTest::newRow("one value of 1.2 GB") << qint64(1200) * 1024 * 1024 << read << true;
    }
    void oversizedFileReadsAsMalformed()
    {
        QFETCH(qint64, size);
        QFETCH(Values, expectedValues);
        QFETCH(bool, noted);
        TestFolder folder;
        // Two values, then one whose text fills the file up to its size, then a last one.
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SETTINGS>\n    <language>en</language>\n"
                                "    <login>racer@example.org</login>\n    <skiped_FE_ATTRIB>";
        const QByteArray tail = "</skiped_FE_ATTRIB>\n    <path_to_game>/g/nfsw.exe</path_to_game>\n</SETTINGS>";
        {
            // The inner block closes the file before anything else looks at it, so that the
            // buffered bytes are on disk.
            QFile file(folder.filePath("settings.xml"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(head);
            // The filling is a hole in the file, so a gigabyte costs no disk.
            QVERIFY(file.seek(size - tail.size()));
            file.write(tail);
        }
        // A hole reads as zero bytes, which XML does not allow. The row that is to be read whole
        // therefore gets as many x characters in its place, and that long value joins the expected
        // ones.
        if (size <= 64 * 1024) {
            QByteArray content = folder.read("settings.xml");
            content.replace(head.size(), size - tail.size() - head.size(), QByteArray(int(size - tail.size() - head.size()), 'x'));
            folder.write("settings.xml", content);
            expectedValues.insert("skiped_FE_ATTRIB", QString(int(size - tail.size() - head.size()), 'x'));
        }
        // One byte decides between the first two rows, so the size is confirmed before the reading
        // is judged.
        QCOMPARE(QFileInfo(folder.filePath("settings.xml")).size(), size);

        freshRead();

        QCOMPARE(settingsMap, expectedValues);
        const QString line = "Settings !! settings.xml is larger than 65536 bytes, only its beginning is read";
        QCOMPARE(folder.logLines(), noted ? QStringList{line} : QStringList());
        // Not taken for a missing file: the base game is not offered again.
        QCOMPARE(getSettingsLauncher("reinstall_base_game"), QString("0"));
        // The same line is also kept aside as a note for a later log reset to repeat.
        QCOMPARE(takeSettingsReadingNotes(), noted ? QStringList{line} : QStringList());
    }

#ifndef Q_OS_WIN
    // Links of the file system; QFile::link makes shell shortcuts on Windows.
    void linkIsReplacedNotWrittenThrough_data()
    {
        // The target is relative to the test folder. In each row settings.xml is a link to it, and
        // saving has to put a real file in place of the link without touching what it pointed to.
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("link to a settings file elsewhere") << "elsewhere/settings.xml" << true;
        QTest::newRow("link to a read-only file") << "elsewhere/readonly.txt" << true;
        QTest::newRow("link that leads nowhere") << "elsewhere/created.xml" << false;
    }
    void linkIsReplacedNotWrittenThrough()
    {
        QFETCH(QString, target);
        QFETCH(bool, targetExists);
        TestFolder folder;
        const QByteArray original = settingsFile(with(defaults, {{"language", "en"}}));
        QDir().mkpath(folder.filePath("elsewhere"));
        if (targetExists)
            folder.write(target, original);
        if (target.endsWith("readonly.txt"))
            QVERIFY(QFile::setPermissions(folder.filePath(target), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        QVERIFY(QFile::link(folder.filePath(target), folder.filePath("settings.xml")));
        // Saving makes a read-only settings.xml writable, so the permissions are kept to show that
        // the target behind the link did not get that treatment.
        const QFileDevice::Permissions permissions = QFile::permissions(folder.filePath(target));

        freshRead();
        updateSettingsLauncher("agree_rules", "1");

        const QString replaced = "Settings !! settings.xml was a symbolic link, it is replaced by a file of its own";
        QVERIFY(!QFileInfo(folder.filePath("settings.xml")).isSymLink());
        if (targetExists) {
            QCOMPARE(folder.read(target), original);
            QCOMPARE(QFile::permissions(folder.filePath(target)), permissions);
            QCOMPARE(folder.read("settings.xml"), settingsFile(with(defaults, {{"language", "en"}, {"agree_rules", "1"}})));
            QCOMPARE(folder.logLines(), (QStringList{"updateSettingsLauncher('agree_rules', '1')", replaced}));
            // The link was replaced by a change and not while reading, so there is no note for the
            // log reset to repeat.
            QVERIFY(takeSettingsReadingNotes().isEmpty());
        } else {
            // Taken for missing: the new file is written while reading, and that is told after the log reset.
            QVERIFY(!QFileInfo::exists(folder.filePath(target)));
            QCOMPARE(folder.read("settings.xml"), settingsFile(with(defaults, {{"agree_rules", "1"}, {"reinstall_base_game", "1"}})));
            QCOMPARE(folder.logLines(), (QStringList{"Init ## Settings file is missing, creating a new one.", replaced,
                                                     "updateSettingsLauncher('agree_rules', '1')"}));
        }
    }

    // Reading comes before the log reset, which would wipe out what it logged. The note about the
    // link is written again after the reset; the line about the missing file is not.
    void whatReadingFoundIsLoggedAfterTheReset()
    {
        TestFolder folder;
        QDir().mkpath(folder.filePath("elsewhere"));
        QVERIFY(QFile::link(folder.filePath("elsewhere/none.xml"), folder.filePath("settings.xml")));
        ScriptedDesktop desktop;
        // No test code calls readSettingsLauncher() here: LocalData brings the reading about.
        LocalData data(&desktop);
        data.resetLog();
        QCOMPARE(folder.logLines(),
                 QStringList{"Settings !! settings.xml was a symbolic link, it is replaced by a file of its own"});
        QVERIFY(!QFileInfo::exists(folder.filePath("elsewhere/none.xml")));
        // Told once: a later reset has nothing more to say.
        data.resetLog();
        QCOMPARE(folder.logLines(), QStringList());
    }

    // A key is 32 bytes long. Any other length, such as 0, 17 or 33, or a link to nothing makes it
    // unusable.
    void damagedKeyIsReplaced_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut to nothing") << "empty";
        QTest::newRow("cut short") << "short";
        QTest::newRow("a byte too long") << "long";
        QTest::newRow("a link that leads nowhere") << "dangling";
    }
    void damagedKeyIsReplaced()
    {
        QFETCH(QString, damage);
        TestFolder folder;
        freshRead();
        updateSettingsLauncher("login", "racer@example.org");
        updateSettingsLauncher("pass", digest);
        const QString keyFile = folder.filePath(".config/Tavrix/user.key");
        const QByteArray key = folder.read(".config/Tavrix/user.key");
        QCOMPARE(key.size(), 32);
        // The old key has to go first, since a link cannot be created over an existing file.
        QVERIFY(QFile::remove(keyFile));
        if (damage == "empty")
            folder.write(".config/Tavrix/user.key", QByteArray());
        else if (damage == "short")
            folder.write(".config/Tavrix/user.key", key.left(17));
        else if (damage == "long")
            folder.write(".config/Tavrix/user.key", key + "x");
        else
            QVERIFY(QFile::link(folder.filePath("nowhere/user.key"), keyFile));

        // The start-up: the password asks again, and the log says why after its reset.
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        data.resetLog();
        // The digest was still in memory and nothing cleared the map, so reading must replace it
        // with an empty value. The login is not protected by the key and survives.
        QCOMPARE(getSettingsLauncher("pass"), QString());
        QCOMPARE(getSettingsLauncher("login"), QString("racer@example.org"));
        QCOMPARE(folder.logLines(),
                 QStringList{"Settings !! The stored password cannot be read, it has to be entered again"});

        // Signing in again stores it for good under a new key.
        updateSettingsLauncher("pass", digest);
        QVERIFY(folder.read("settings.xml").contains("<pass>prot1:"));
        const QFileInfo newKey(keyFile);
        // The new key must be a file of its own. Had it been written through the dangling link,
        // the folder "nowhere" would be the place to find it.
        QVERIFY(newKey.isFile() && !newKey.isSymLink());
        QCOMPARE(newKey.size(), qint64(32));
        // Qt also reports the rights of the current user; without those bits, exactly reading and
        // writing by the owner must remain.
        QCOMPARE(QFile::permissions(keyFile) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Shows that making the key leaves no temporary file behind.
        QCOMPARE(QDir(folder.filePath(".config/Tavrix")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"user.key"});
        QVERIFY(!QFileInfo::exists(folder.filePath("nowhere")));
        freshRead();
        QCOMPARE(getSettingsLauncher("pass"), digest);
        QVERIFY(!folder.logLines().contains("Settings !! Couldn't protect the password, it is not stored"));
    }

    // A full disk keeps settings.xml and a damaged key as they were, and the log says so.
    void fullDiskKeepsTheSettingsAndTheKey()
    {
        TestFolder folder;
        const QString config = folder.filePath(".config/Tavrix");
        // Only the settings folder lies on this small disk. LOG.txt stays in the test folder
        // outside it, so the failures can still be logged once the disk is full.
        const DiskOfItsOwn disk(config, 64 * 1024);
        if (!disk.mounted)
            QSKIP("no small file system can be mounted here");
        // Starts from the portable layout and moves just the settings folder, so that settings.xml
        // and user.key both end up on the small disk.
        LauncherFolders folders = portableFolders(folder.path());
        folders.settingsFolder = config;
        setLauncherFolders(folders);
        freshRead();
        updateSettingsLauncher("login", "racer@example.org");
        updateSettingsLauncher("pass", digest);
        // A key of 17 bytes cannot be used, so storing the password again needs a new one, and
        // that is what the full disk prevents.
        const QByteArray damagedKey = folder.read(".config/Tavrix/user.key").left(17);
        folder.write(".config/Tavrix/user.key", damagedKey);
        freshRead();
        // Taken after the reading and before the disk fills up: these are the bytes that both
        // failed changes must leave in place.
        const QByteArray settings = folder.read(".config/Tavrix/settings.xml");
        QVERIFY(settings.contains("<login>racer@example.org</login>"));
        disk.fill();
        QFile::remove("LOG.txt");

        updateSettingsLauncher("pass", digest);
        // The password is still in memory without a usable key, so this change fails to protect it
        // again and logs the same two failures, though it concerns only the language.
        updateSettingsLauncher("language", "ru");
        QCOMPARE(folder.read(".config/Tavrix/settings.xml"), settings);
        QCOMPARE(folder.read(".config/Tavrix/user.key"), damagedKey);
        // The filler comes from disk.fill(). Nothing else may be left, neither a half-written file
        // nor a temporary one.
        QCOMPARE(QDir(config).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "settings.xml", "user.key"}));
        QCOMPARE(folder.logLines(), (QStringList{"updateSettingsLauncher('pass', [secret])",
                                                 "Settings !! Couldn't protect the password, it is not stored",
                                                 "Settings !! Couldn't write settings.xml",
                                                 "updateSettingsLauncher('language', 'ru')",
                                                 "Settings !! Couldn't protect the password, it is not stored",
                                                 "Settings !! Couldn't write settings.xml"}));
    }
#endif
};

// Qt Test runs the functions one after the other in a single process, so settingsMap carries over
// from each to the next.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
