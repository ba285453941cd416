/*
 * Exercises the launcher's update check and its repair of interrupted updates in temporary
 * folders, against a local server. A test prepares files with the helpers at the top, runs one
 * launcher function or a whole program, and judges it by the lines of LOG.txt, the messages a
 * scripted desktop recorded, the requests the server received and the files left behind. Names
 * such as "LOG.txt" are relative, so a TestFolder has to exist before they are used. settingsMap
 * is shared by the tests in this process, so those that call CheckUpdate() directly set
 * auto_check_update first. Cases where the launcher ends itself run in a separate harness.
 */
#include "buildsettings.h"
#include "interruptedupdate.h"
#include "launcherreplacement.h"
#include "launchersettings.h"
#include "localdata.h"
#include "otheruser.h"
#include "programnames.h"
#include "refserverprocess.h"
#include "replacementstop.h"
#include "scripteddesktop.h"
#include "serverdata.h"
#include "testfolder.h"
#include "updatefolder.h"
#include "updateoutcomerecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QTranslator>
#include <QtTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

// The current folder as a launcher folder with an update staged in it: the updater, the
// launcher and a data file replaced, a data file added. The launcher program moves last.
struct StagedLauncherUpdate {
    // sub/c.txt is not listed here, because the update adds it. state() therefore counts its
    // absence as old.
    const QMap<QString, QByteArray> oldFiles{
        {launcherProgramName(), "old launcher"}, {updaterProgramName(), "old updater"}, {"sub/b.txt", "old b"}};
    const QMap<QString, QByteArray> newFiles{{launcherProgramName(), "new launcher"},
                                             {updaterProgramName(), "new updater"},
                                             {"sub/b.txt", "new b"},
                                             {"sub/c.txt", "new c"}};

    StagedLauncherUpdate()
    {
        // The names are relative, so the current folder has to be the test's own before this
        // object is created. The new files go to the staging folder below it, under the same
        // relative names.
        for (auto it = oldFiles.cbegin(); it != oldFiles.cend(); ++it)
            writeFile(it.key(), it.value());
        for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it)
            writeFile(UpdateFolder::stagingPath(".") + '/' + it.key(), it.value());
    }

    // Stops the replacement at its change number `at`, as a killed updater would.
    bool stopAt(int at) const
    {
        LauncherReplacement replacement(QDir::currentPath());
        // The callers verify the result before they go on, as their expectations hold only if the
        // replacement really stopped at that change. The rows below show what the numbers mean: at
        // 1 nothing has moved, at 2 the updater is in the backup, at 8 the launcher is new.
        return stopAtChange(replacement, at, [&] { replacement.install(launcherProgramName()); });
    }

    // "all old", "all new" or "a mix", of the launcher's files other than `skipped`.
    QByteArray state(const QString &skipped = QString()) const
    {
        // Both flags start true and each file can only clear them, so one file that differs from
        // both sets is enough for "a mix".
        bool allOld = true;
        bool allNew = true;
        for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it) {
            // Leaves out a file whose contents the test replaced itself, such as the launcher when
            // a real program stands in its place.
            if (it.key() == skipped)
                continue;
            QFile file(it.key());
            // A file that cannot be opened reads as "<missing>". For sub/c.txt that equals the
            // default used for a file without an old version, so its absence counts as old; for
            // sub/b.txt it matches neither set and gives "a mix".
            const QByteArray now = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
            allNew = allNew && now == it.value();
            allOld = allOld && now == oldFiles.value(it.key(), "<missing>");
        }
        return allOld ? "all old" : allNew ? "all new" : "a mix";
    }
};

QByteArray channel(const QByteArray &name, const QByteArray &version, const QByteArray &changes)
{
    // channel("Beta", "2.4.2", "x") gives
    // <Beta><last_version>2.4.2</last_version><change_list>x</change_list></Beta>. Nothing is
    // escaped, so the values must not contain markup.
    return "<" + name + "><last_version>" + version + "</last_version><change_list>" + changes + "</change_list></"
           + name + ">";
}

// A statement as the updater fetches it; only its bytes matter here. `archive` stands for the
// archive's digest, so that a republished update of the same version differs.
QByteArray statement(const QByteArray &version, char archive = 'a')
{
    // The digest is one character repeated 64 times, the length of a SHA-256 in hex. Passing 'b'
    // instead of 'a' changes this line alone, which is enough to give the whole statement another
    // digest.
    return "Tavrix launcher update 1\nproduct: Tavrix\nplatform: " + QByteArray(BuildSettings::updatePlatform)
           + "\nversion: " + version + "\nrelease: Beta\nsize: 1024\nsha256: " + QByteArray(64, archive) + "\n";
}

QByteArray sha256(const QByteArray &bytes)
{
    // Lower-case hex of 64 characters, the form in which the outcome record keeps a statement's
    // digest.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// launcherUpdate.outcome as the updater writes it.
QByteArray outcomeRecord(const QByteArray &version, const QByteArray &statementBytes, const QByteArray &result,
                         const QByteArray &reason, bool reported = false)
{
    // The record holds the digest of the statement and not its text. The JSON is put together by
    // hand without escaping, so a reason with a line break has to arrive already escaped, as one
    // row below does.
    return "{\"version\": \"" + version + "\", \"statement\": \"" + sha256(statementBytes) + "\", \"result\": \""
           + result + "\", \"reason\": \"" + reason + "\", \"reported\": " + (reported ? "true" : "false") + "}\n";
}

// A backup folder as a finished replacement leaves it: the old launcher's files, in folders too.
void writeBackup(const QString &launcherFolder)
{
    // A failing QVERIFY in here leaves just this helper. The calling test is marked as failed but
    // runs on.
    const QString backup = UpdateFolder::backupPath(launcherFolder);
    QVERIFY(writeFile(backup + '/' + updaterProgramName(), "old updater"));
    QVERIFY(writeFile(backup + "/platforms/qwindows.dll", "old plugin"));
}

#ifndef Q_OS_WIN
// The master service cannot be reached: its failure comes after the updater was looked for.
const QString masterServiceFailed = "Init !! Master-service connection failed";

// Starts the real launcher in folder and ends it once start-up has gone past the updater; the
// lines of its log. Direct mode against a closed port of loopback: no update check, no
// request leaves the machine.
QStringList startLauncherPastTheUpdater(const QString &program, const TestFolder &folder)
{
    // The log of an earlier start is removed first, so the lines returned belong to this start.
    // Callers that start the launcher twice count on it.
    QFile::remove(folder.filePath("LOG.txt"));
    QProcess launcher;
    launcher.setWorkingDirectory(folder.path());
    launcher.setProcessEnvironment(programEnvironment());
    launcher.setStandardOutputFile(QProcess::nullDevice());
    launcher.setStandardErrorFile(QProcess::nullDevice());
    launcher.start(program, {"-d", "http://127.0.0.1:1"});
    // The callers look for the line: a launcher that never got there shows in what it logged.
    if (launcher.waitForStarted())
        (void)QTest::qWaitFor([&] { return folder.logLines().contains(masterServiceFailed); }, 20000);
    // The launcher would go on running after the awaited line. Waiting for its end after the kill
    // makes sure that it no longer writes to the folder when the log is read and the folder is
    // removed.
    launcher.kill();
    launcher.waitForFinished();
    return folder.logLines();
}
#endif

} // namespace

// The Qt application object outlives each test, and so does the translator kept here, since
// installTranslator does not take ownership. The expected messages are the English texts for that
// reason.
class TestCheckUpdate : public QObject
{
    Q_OBJECT

    QTranslator english;

private slots:
    void initTestCase()
    {
        // Both resources have to be registered before the catalogue is loaded from its ":/" path.
        Q_INIT_RESOURCE(resources);
        Q_INIT_RESOURCE(translations);
        QVERIFY(english.load(":/resources/translations/tavrix_en.qm"));
        QCoreApplication::installTranslator(&english);
    }

    void publishedVersionsAreOffered_data()
    {
        // A row gives the switch, whether launcher.xml exists on the server, its content, the
        // complete expected log and the question. An empty question means that nothing may be
        // shown.
        QTest::addColumn<QString>("autoCheck");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("question");
        const QByteArray beta = channel("Beta", "2.4.2", "Faster file check");
        const QString newBeta = "CheckUpdate() | New Beta version 2.4.2 found";
        const QString betaQuestion = "New Beta version 2.4.2 found. Update?\nFaster file check";
        // The Release channel comes first and has the higher version, yet the Beta one is offered:
        // a channel is picked by its name and not by its position or version.
        QTest::newRow("Release and Beta channels")
            << "1" << true << "<launcher>" + channel("Release", "3.0.0", "Release notes") + beta + "</launcher>"
            << QStringList{"CheckUpdate", newBeta} << betaQuestion;
        // The version is read correctly when the change list stands before it, so the order of the
        // two elements does not matter.
        QTest::newRow("change list first")
            << "1" << true
            << QByteArray("<launcher><Beta><change_list>Faster file check</change_list><last_version>2.4.2</last_version></Beta></launcher>")
            << QStringList{"CheckUpdate", newBeta} << betaQuestion;
        // An empty setting counts as switched on; the row with "0" further down is the one that
        // turns the check off.
        QTest::newRow("empty switch still checks")
            << "" << true << "<launcher>" + beta + "</launcher>" << QStringList{"CheckUpdate", newBeta} << betaQuestion;
        // The published version just has to differ from the launcher's 2.4.1, so 2.4.0 is offered
        // as well. This row also shows that the launcher element may sit below another root.
        QTest::newRow("older version is offered too")
            << "1" << true << "<root><launcher>" + channel("Beta", "2.4.0", "Back to stable") + "</launcher></root>"
            << QStringList{"CheckUpdate", "CheckUpdate() | New Beta version 2.4.0 found"}
            << "New Beta version 2.4.0 found. Update?\nBack to stable";
        QTest::newRow("same version")
            << "1" << true << "<launcher>" + channel("Beta", "2.4.1", "Nothing") + "</launcher>"
            << QStringList{"CheckUpdate", "CheckUpdate() | No new Beta version found"} << "";
        // Without the launcher's own channel not even the "No new Beta version" line is logged,
        // which sets this case apart from the same version.
        QTest::newRow("only another channel")
            << "1" << true << "<launcher>" + channel("Release", "3.0.0", "x") + "</launcher>"
            << QStringList{"CheckUpdate"} << "";
        QTest::newRow("no launcher element") << "1" << true << "<other>" + beta + "</other>"
                                             << QStringList{"CheckUpdate"} << "";
        // The version had already been read when the wrong end tag came, but a description that
        // does not parse to its end offers nothing.
        QTest::newRow("malformed") << "1" << true << QByteArray("<launcher><Beta><last_version>2.4.2</Beta>")
                                   << QStringList{"CheckUpdate"} << "";
        QTest::newRow("switched off") << "0" << true << "<launcher>" + beta + "</launcher>"
                                      << QStringList{"CheckUpdate", "CheckUpdate | auto_check_update off"} << "";
        // Reading the entity would give version 9.9.9. The description is refused as a whole, with
        // a line of its own in the log.
        QTest::newRow("a DTD") << "1" << true
                               << QByteArray("<!DOCTYPE launcher [<!ENTITY v \"9.9.9\">]><launcher><Beta><last_version>&v;"
                                             "</last_version></Beta></launcher>")
                               << QStringList{"CheckUpdate", "CheckUpdate !! launcher.xml was refused: it carries a DTD, "
                                                             "whose entities are not read from a server."}
                               << "";
        // The address is known once the server runs, so the row holds @url@ and the test puts the
        // real address in.
        QTest::newRow("missing file") << "1" << false << QByteArray()
                                      << QStringList{"CheckUpdate", "Network !! @url@/tavrix/launcher.xml answered 404 Not Found.",
                                                     "CheckUpdate | failed_check-update"}
                                      << "";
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
        // The folder is made in each case, so a row without the file gets a 404 answer for the
        // file itself.
        QDir().mkpath(data + "/content");
        if (present)
            QVERIFY(writeFile(data + "/content/launcher.xml", description));
        RefServerProcess server(data);
        ScriptedDesktop desktop;
        LocalData localData(&desktop);
        ServerData serverData(&localData);
        // Sends the check to the local server, so no request goes to the real one.
        serverData.customHost = server.url();
        settingsMap.insert("auto_check_update", autoCheck);
        // Removed right before the call, so that lines logged while the objects were set up do not
        // mix with those of the check.
        QFile::remove("LOG.txt");

        serverData.CheckUpdate();

        lines.replaceInStrings("@url@", server.url());
        QCOMPARE(folder.logLines(), lines);
        QCOMPARE(desktop.shown.size(), question.isEmpty() ? 0 : 1);
        if (!question.isEmpty()) {
            QCOMPARE(desktop.shown[0].kind, QString("question"));
            // The title carries the running launcher's version, the one the rows' versions are
            // compared with.
            QCOMPARE(desktop.shown[0].title, QString("Tavrix 2.4.1"));
            QCOMPARE(desktop.shown[0].text, question);
        }
        // One request for launcher.xml, also when it is answered with 404, so a failed request is
        // not repeated. With the check switched off the server is not asked.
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
        // A shell script takes the updater's place and leaves an empty file in the folder where it
        // runs. That file proves that it was started.
        QVERIFY(writeFile(folder.filePath("Updater"), "#!/bin/sh\ntouch updater-started\n"));
        QFile::setPermissions(folder.filePath("Updater"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString started = folder.filePath("updater-started");
#endif

        // Accepting an update ends the launcher's process, which would end this test program too,
        // so the check runs in a harness of its own.
        QProcess harness;
        harness.setWorkingDirectory(folder.path());
        harness.setStandardOutputFile(QProcess::nullDevice());
        harness.setStandardErrorFile(folder.filePath("harness-output.txt"));
        harness.start(CHECKUPDATE_HARNESS, {server.url()});
        QVERIFY(harness.waitForFinished(15000));
        // The exit code tells who ended the harness: 0 means the launcher's code did after
        // starting the updater, 3 in the tests below means that CheckUpdate() returned.
        QCOMPARE(harness.exitCode(), 0);
        // The updater outlives the launcher that started it, so its mark may appear a moment after
        // the harness has ended.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(started); }, 5000));
        // An empty file means that the updater got no arguments where the substitute records them;
        // the script's touch leaves an empty file as well.
        QCOMPARE(folder.read(QFileInfo(started).fileName()), QByteArray());
        QVERIFY(folder.logLines().contains("CheckUpdate() | New Beta version 2.4.2 found"));
        // Handing over to the updater is not logged as an ordinary quit.
        QVERIFY(!folder.read("LOG.txt").contains("Quit ##"));
    }

#ifndef Q_OS_WIN
    // A user who cannot change the launcher's folder (another user's installation) is offered
    // no update it could not install, and the server is not asked.
    void noUpdateForAUserWhoCannotInstallIt()
    {
        // File permissions do not hold root back, so a test run as root needs a second user for
        // whom the folder is really read-only.
        const std::optional<OtherUser> user = OtherUser::find();
        if (::geteuid() == 0 && !user)
            QSKIP("root may change any folder: this needs setpriv and the user nobody to start another user");
        TestFolder folder;
        const QString data = folder.filePath("server");
        QVERIFY(writeFile(data + "/content/launcher.xml", "<launcher>" + channel("Beta", "2.4.2", "x") + "</launcher>"));
        RefServerProcess server(data);
        const QString launcherFolder = folder.filePath("launcher");
        QVERIFY(writeFile(launcherFolder + '/' + updaterProgramName(), "#!/bin/sh\ntouch updater-started\n", true));
        // Reading and entering for everyone, writing for nobody: the launcher can run from the
        // folder but cannot change it.
        const auto readable = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                              | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(launcherFolder, readable));
        // The other user has to pass through the outer folder to reach the launcher's. The owner
        // keeps the right to write there, which the lines below need to make the home folder.
        QVERIFY(QFile::setPermissions(folder.path(), readable | QFileDevice::WriteOwner));
        QProcessEnvironment environment = programEnvironment();
        // A home folder inside the test folder keeps the harness away from the real one. It is
        // handed to the other user below, who has to be able to write there.
        environment.insert("HOME", folder.filePath("home"));
        QVERIFY(QDir().mkpath(folder.filePath("home")));
        QProcess harness;
        harness.setProcessEnvironment(environment);
        harness.setWorkingDirectory(launcherFolder);
        if (user) {
            QVERIFY(user->own(folder.filePath("home")));
            harness.start(user->command(), user->arguments(CHECKUPDATE_HARNESS, {server.url()}));
        } else {
            harness.start(CHECKUPDATE_HARNESS, {server.url()});
        }
        QVERIFY(harness.waitForFinished(15000));
        // The check returned without asking: the harness ends on its own.
        QCOMPARE(harness.exitCode(), 3);
        // The user cannot create LOG.txt in this folder, so the lines are read from the standard
        // error output instead.
        const QByteArray output = harness.readAllStandardError();
        QVERIFY2(output.contains("CheckUpdate | this user cannot change the launcher's folder, no update is offered"),
                 output.constData());
        QVERIFY(!output.contains("New Beta version"));
        // The rights are checked before the network is used, so not even launcher.xml was
        // requested.
        QCOMPARE(server.requests().size(), 0);
        QVERIFY(!QFileInfo::exists(launcherFolder + "/updater-started"));
    }
#endif

    // A launcher that cannot hand over to its updater says so and goes on with its start-up.
    void updaterThatCannotStartIsReported()
    {
        TestFolder folder;
        const QString data = folder.filePath("server");
        QVERIFY(writeFile(data + "/content/launcher.xml", "<launcher>" + channel("Beta", "2.4.2", "x") + "</launcher>"));
        RefServerProcess server(data);
        // Not a program: on Linux it may not be run, on Windows it is no executable.
        QVERIFY(writeFile(folder.filePath(updaterProgramName()), "not a program"));
        ScriptedDesktop desktop;
        // Accepts the update question, so that the check goes on to start the updater.
        desktop.answers.enqueue(true);
        LocalData localData(&desktop);
        ServerData serverData(&localData);
        serverData.customHost = server.url();
        settingsMap.insert("auto_check_update", "1");
        QFile::remove("LOG.txt");

        // This can run inside the test process because the start fails and CheckUpdate() returns.
        // A start that succeeded would end the process.
        serverData.CheckUpdate();

        QCOMPARE(folder.logLines(), (QStringList{"CheckUpdate", "CheckUpdate() | New Beta version 2.4.2 found",
                                                 "CheckUpdate !! " + updaterProgramName() + " could not be started"}));
        // The question comes first and the notice second. The user learns of the failure as well
        // as the log.
        QCOMPARE(desktop.shown.size(), 2);
        QCOMPARE(desktop.shown[1].kind, QString("information"));
        QCOMPARE(desktop.shown[1].text, QString("The updater could not be started, so the launcher was not updated. "
                                                "To get the new version, reinstall the launcher."));
    }

    // The updater's last outcome is logged at the next start, once; only a refusal stays on
    // record. A record that cannot be read goes without a word.
    void lastUpdateOutcomeIsLoggedOnce_data()
    {
        // "kept" tells whether the record file is still there afterwards, which holds for refusals
        // and for nothing else.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("kept");
        const QByteArray refused = statement("2.4.0");
        QTest::newRow("installed") << outcomeRecord("2.4.2", statement("2.4.2"), "installed", "")
                                   << "Init ## Last launcher update: 2.4.2 installed" << false;
        QTest::newRow("refused")
            << outcomeRecord("2.4.0", refused, "refused", "Its version 2.4.0 is not newer than this launcher's 2.4.1.")
            << "Init ## Last launcher update: 2.4.0 refused: Its version 2.4.0 is not newer than this launcher's 2.4.1."
            << true;
        QTest::newRow("failed") << outcomeRecord("2.4.2", statement("2.4.2"), "failed", "The download stopped.")
                                << "Init ## Last launcher update: 2.4.2 failed: The download stopped." << false;
        // The reason holds the JSON escape for a line break. Decoded it is a real newline, and the
        // log writes it as a backslash and an n again, so one outcome stays one line.
        QTest::newRow("a reason of two lines stays one line")
            << outcomeRecord("2.4.2", statement("2.4.2"), "failed", "The disk is full.\\nFree some room.")
            << "Init ## Last launcher update: 2.4.2 failed: The disk is full.\\nFree some room." << false;
        // Already marked as reported, so nothing is logged, but the record stays because later
        // checks need it.
        QTest::newRow("a refusal reported before")
            << outcomeRecord("2.4.0", refused, "refused", "Not newer.", true) << "" << true;
        // Cut off in the middle. A record that cannot be read is removed too, so it does not come
        // up at each start.
        QTest::newRow("not JSON") << QByteArray("{\"version\": \"2.4.2\", \"resu") << "" << false;
        QTest::newRow("an unknown result") << outcomeRecord("2.4.2", statement("2.4.2"), "maybe", "") << "" << false;
        QTest::newRow("no statement digest")
            << QByteArray("{\"version\": \"2.4.2\", \"statement\": \"\", \"result\": \"installed\", \"reason\": \"\"}")
            << "" << false;
    }
    void lastUpdateOutcomeIsLoggedOnce()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, line);
        QFETCH(bool, kept);
        TestFolder folder;
        const QString path = UpdateOutcomeRecord::path(folder.path());
        QVERIFY(writeFile(path, record));

        // Two rounds stand for two starts of the launcher. The first expects the line, if there is
        // one, and the second expects silence.
        for (const QStringList &expected : {line.isEmpty() ? QStringList() : QStringList{line}, QStringList()}) {
            QFile::remove("LOG.txt");
            reportLastUpdateOutcome();
            QCOMPARE(folder.logLines(), expected);
            // Checked in both rounds: a record that goes is gone after the first, and a refusal is
            // still there after the second.
            QCOMPARE(QFileInfo::exists(path), kept);
        }
        if (kept) {
            UpdateOutcomeRecord stays;
            QVERIFY(UpdateOutcomeRecord::read(folder.path(), &stays));
            QVERIFY(stays.reported);
            QCOMPARE(stays.result, UpdateOutcomeRecord::Refused);
            // The digest has to survive the rewriting that sets the reported mark, since later
            // offers are compared with it. The rows that keep their record were all made from the
            // statement of 2.4.0.
            QCOMPARE(stays.statement, QString(sha256(statement("2.4.0"))));
        }
    }

    // A refused update is not offered again while the server publishes the same statement; a
    // new statement, or none that can be fetched, is offered as before.
    void refusedUpdateIsNotOfferedAgain_data()
    {
        // "recorded" is the statement whose digest the record holds and "published" the one on the
        // server; an empty "published" puts no file there.
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QByteArray>("recorded");
        QTest::addColumn<QByteArray>("published");
        // After the two lines of every offer; "%1" is the statement's address, and the last
        // line is compared up to its end as given.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("asked");
        // Counts requests for the statement alone, apart from the one for launcher.xml.
        QTest::addColumn<int>("statementRequests");
        const QByteArray refused = statement("2.4.2");
        const QString notFetched = "CheckUpdate | launcherUpdate.txt could not be fetched: ";
        // Equal bytes give equal digests, so the update is not offered and the log repeats the
        // recorded reason.
        QTest::newRow("the same statement still published")
            << QByteArray("refused") << refused << refused
            << QStringList{"CheckUpdate | The update to 2.4.2 was refused before (The archive does not match its "
                           "statement.); it is offered again once the server publishes another"}
            << false << 1;
        // The version is the same but the digest line is not, so this counts as another update and
        // is offered.
        QTest::newRow("republished with another archive")
            << QByteArray("refused") << refused << statement("2.4.2", 'b') << QStringList() << true << 1;
        // The launcher cannot tell whether the refused statement is still the current one, so it
        // logs the failure and offers the update.
        QTest::newRow("no statement published")
            << QByteArray("refused") << refused << QByteArray()
            << QStringList{"Network !! %1 answered 404 Not Found.", notFetched + "Error transferring %1 - server replied: Not Found"}
            << true << 1;
        // Past the limit whatever the statement's own length, as 4096 bytes are added to it. The
        // record holds the same oversized text, so the digests would match if the reply were not
        // dropped; the offer shows that it was.
        const QByteArray huge = refused + QByteArray(4096, '#');
        QTest::newRow("a statement past 4096 bytes")
            << QByteArray("refused") << huge << huge
            << QStringList{"Network !! %1 sent more than 4 KiB, the limit for launcherUpdate.txt: the reply was dropped.",
                           notFetched}
            << true << 1;
        // For a result other than a refusal the statement is not fetched at all, hence 0 requests.
        QTest::newRow("a failed update is offered again at once")
            << QByteArray("failed") << refused << refused << QStringList() << true << 0;
    }
    void refusedUpdateIsNotOfferedAgain()
    {
        QFETCH(QByteArray, result);
        QFETCH(QByteArray, recorded);
        QFETCH(QByteArray, published);
        QFETCH(QStringList, lines);
        QFETCH(bool, asked);
        QFETCH(int, statementRequests);
        TestFolder folder;
        const QString data = folder.filePath("server");
        QVERIFY(writeFile(data + "/content/launcher.xml", "<launcher>" + channel("Beta", "2.4.2", "Mended") + "</launcher>"));
        // The statement lies in a folder named after the platform. The same path serves to write
        // the file, to fill in the expected address and to count the requests.
        const QString statementPath = "/files/" + QString(BuildSettings::updatePlatform) + "/launcherUpdate.txt";
        if (!published.isEmpty())
            QVERIFY(writeFile(data + statementPath, published));
        QVERIFY(writeFile(UpdateOutcomeRecord::path(folder.path()),
                          outcomeRecord("2.4.2", recorded, result, "The archive does not match its statement.")));
        RefServerProcess server(data);
        ScriptedDesktop desktop;
        LocalData localData(&desktop);
        ServerData serverData(&localData);
        serverData.customHost = server.url();
        serverData.updateFolderUrl = server.url() + "/files/";
        settingsMap.insert("auto_check_update", "1");
        QFile::remove("LOG.txt");

        serverData.CheckUpdate();

        QStringList expected{"CheckUpdate", "CheckUpdate() | New Beta version 2.4.2 found"};
        // Puts the statement's address in for %1. A line without %1 comes back unchanged.
        for (const QString &line : lines)
            expected.append(line.arg(server.url() + statementPath));
        QStringList logged = folder.logLines();
        // The sizes are compared first because last() must not be called on an empty list, and
        // because this failure prints the whole log.
        QVERIFY2(logged.size() == expected.size(), qPrintable(logged.join('\n')));
        // The last line may end in an error text that the row does not spell out, so only its
        // beginning is compared. It is then taken off both lists and the rest has to match
        // exactly.
        QVERIFY2(logged.last().startsWith(expected.last()), qPrintable(logged.last()));
        logged.removeLast();
        expected.removeLast();
        QCOMPARE(logged, expected);
        QCOMPARE(desktop.texts(),
                 asked ? QStringList{"New Beta version 2.4.2 found. Update?\nMended"} : QStringList());
        int asks = 0;
        // The comparison adds 1 for a request of the statement's path and 0 for another, so the
        // request for launcher.xml is not counted.
        for (const QJsonValue &request : server.requests())
            asks += request["path"].toString() == statementPath;
        QCOMPARE(asks, statementRequests);
    }

    // The launcher ends its check by itself, and the updater is not started.
    void refusedUpdateDoesNotStartTheUpdater()
    {
        TestFolder folder;
        const QString data = folder.filePath("server");
        QVERIFY(writeFile(data + "/content/launcher.xml", "<launcher>" + channel("Beta", "2.4.2", "x") + "</launcher>"));
        QVERIFY(writeFile(data + "/files/" + BuildSettings::updatePlatform + "/launcherUpdate.txt", statement("2.4.2")));
        // Already reported, as after an earlier start: the refusal goes on holding the update back
        // once it has been logged.
        QVERIFY(writeFile(UpdateOutcomeRecord::path(folder.path()),
                          outcomeRecord("2.4.2", statement("2.4.2"), "refused", "Its signature does not verify.", true)));
        QVERIFY(writeFile(folder.filePath(updaterProgramName()), "#!/bin/sh\ntouch updater-started\n", true));
        RefServerProcess server(data);

        QProcess harness;
        harness.setWorkingDirectory(folder.path());
        harness.setStandardOutputFile(QProcess::nullDevice());
        harness.setStandardErrorFile(QProcess::nullDevice());
        // The second argument is the folder the statement is fetched from, which the harness of
        // the accepted update does without.
        harness.start(CHECKUPDATE_HARNESS, {server.url(), server.url() + "/files/"});
        QVERIFY(harness.waitForFinished(15000));
        QCOMPARE(harness.exitCode(), 3);
        QVERIFY(folder.logLines().contains("CheckUpdate | The update to 2.4.2 was refused before (Its signature does "
                                           "not verify.); it is offered again once the server publishes another"));
        QVERIFY(!QFileInfo::exists(folder.filePath("updater-started")));
    }

    // The backup of a finished update goes as soon as nothing holds it; a replacement's journal
    // keeps it for the replacement.
    void finishedUpdateBackupIsRemovedOnceFree_data()
    {
        // The holder is what keeps the backup in place at first. An empty one means that it can go
        // at once.
        QTest::addColumn<QString>("holder");
        QTest::newRow("nothing holds it") << "";
        QTest::newRow("the updater still holds the lock") << "lock";
        QTest::newRow("a file still in use") << "file";
        QTest::newRow("a replacement's journal") << "journal";
    }
    void finishedUpdateBackupIsRemovedOnceFree()
    {
        QFETCH(QString, holder);
        TestFolder folder;
        writeBackup(folder.path());
        const QString backup = UpdateFolder::backupPath(folder.path());
        // Creating the object does not take the lock; only tryLock does, and with 0 it fails at
        // once instead of waiting.
        QLockFile updaterLock(UpdateFolder::lockPath(folder.path()));
        if (holder == "lock")
            QVERIFY(updaterLock.tryLock(0));
        if (holder == "journal")
            QVERIFY(writeFile(UpdateFolder::journalPath(folder.path()), "a replacement under way"));
        // Windows keeps the files of a running program; elsewhere a folder that refuses the
        // removal of its files stands in for that.
#ifdef Q_OS_WIN
        QFile inUse(backup + "/platforms/qwindows.dll");
        if (holder == "file")
            QVERIFY(inUse.open(QIODevice::ReadOnly));
#else
        // Removing a file takes the right to write to its folder, so a folder that can just be
        // read and entered keeps the file inside.
        const QString lockedFolder = backup + "/platforms";
        // Root may remove files from any folder: the launcher's part then runs with another user's rights.
        const std::optional<OtherUser> otherUser = OtherUser::find();
        // Acts with the other user's rights for as long as it exists, so it is created just before
        // the launcher's function and reset as soon as the backup may go.
        std::optional<AsOtherUser> asOtherUser;
        if (holder == "file") {
            if (::geteuid() == 0 && !otherUser)
                QSKIP("root may remove files from any folder, and no other user is at hand");
            QVERIFY(QFile::setPermissions(lockedFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
#endif
        QFile::remove("LOG.txt");
#ifndef Q_OS_WIN
        if (holder == "file" && otherUser) {
            // The files have to change hands while this process still has its own rights, and the
            // other user has to own them to be able to remove what is not locked.
            QVERIFY(otherUser->ownAll(folder.path()));
            asOtherUser.emplace(*otherUser);
            QVERIFY(asOtherUser->active);
        }
#endif

        removeFinishedUpdateBackup();

        // With nothing in the way the backup is gone when the call returns, without waiting for a
        // later attempt.
        if (holder.isEmpty()) {
            QVERIFY(!isPresent(backup));
            QVERIFY(folder.logLines().isEmpty());
            return;
        }
        // Held: tried again, and still there.
        QTest::qWait(1500);
        QVERIFY(QFileInfo::exists(backup + "/platforms/qwindows.dll"));
        // A journal means that the replacement may still need the backup to undo itself. It is not
        // released here, so the test ends with the backup in place.
        if (holder == "journal")
            return;
        // Does nothing in the cases where the lock was not taken.
        updaterLock.unlock();
#ifdef Q_OS_WIN
        inUse.close();
#else
        // The test's own rights come back before the folder is made writable again. Without a
        // second user there is nothing to reset.
        asOtherUser.reset();
        if (holder == "file")
            QVERIFY(QFile::setPermissions(lockedFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ExeOwner));
#endif
        // The launcher's function is not called again: an attempt it left pending has to notice
        // that the backup is free.
        QVERIFY(QTest::qWaitFor([&] { return !isPresent(backup); }, 5000));
        // The launcher let go of the lock again.
        QVERIFY(!isPresent(UpdateFolder::lockPath(folder.path())));
        QVERIFY(folder.logLines().isEmpty());
    }

    // What a killed updater left, the launcher puts right at its start: all old files, or all
    // new once the launcher program is new, even when the updater itself is what is missing.
    void interruptedUpdateIsPutRightAtStart_data()
    {
        // The number says where the replacement stopped, the situation what else is in the way,
        // the line how the log entry begins, and the state what the files are like afterwards.
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("state");
        const QString undone = "Init ## Interrupted launcher update undone, the previous launcher is kept";
        QTest::newRow("stopped before the first move") << 1 << "" << undone << QByteArray("all old");
        QTest::newRow("the updater itself missing") << 2 << "" << undone << QByteArray("all old");
        QTest::newRow("stopped half-way") << 5 << "" << undone << QByteArray("all old");
        // The launcher program moves last, so once it is new the other files are new too. The
        // update is then completed and not undone.
        QTest::newRow("stopped once the launcher was new")
            << 8 << "" << "Init ## Interrupted launcher update completed" << QByteArray("all new");
        // Stopped at the same change as "half-way", but the held lock shows an updater still
        // running, so its half-moved files are left alone.
        QTest::newRow("an updater still at work")
            << 5 << "locked" << "Init ## A launcher update is under way, its files are left to the updater"
            << QByteArray("a mix");
        QTest::newRow("an unreadable journal")
            << 5 << "garbage" << "Init !! Interrupted launcher update could not be put right: "
            << QByteArray("a mix");
    }

    void interruptedUpdateIsPutRightAtStart()
    {
        QFETCH(int, stopAt);
        QFETCH(QString, situation);
        QFETCH(QString, line);
        QFETCH(QByteArray, state);
        TestFolder folder;
        StagedLauncherUpdate update;
        // Has to come before the journal is spoilt below, as the stopped replacement leaves a real
        // one that this test overwrites.
        QVERIFY(update.stopAt(stopAt));
        // Makes sure that this row tests what its name says: the updater is gone from the folder
        // and lies in the backup.
        if (stopAt == 2)
            QVERIFY(!QFileInfo::exists(updaterProgramName()));
        QLockFile updaterAtWork(UpdateFolder::lockPath(folder.path()));
        if (situation == "locked")
            QVERIFY(updaterAtWork.tryLock(0));
        if (situation == "garbage")
            QVERIFY(writeFile(UpdateFolder::journalPath(folder.path()), "not a journal"));
        ScriptedDesktop desktop;
        LocalData localData(&desktop);
        QFile::remove("LOG.txt");

        finishInterruptedUpdate(&localData);

        QCOMPARE(folder.logLines().size(), 1);
        QVERIFY2(folder.logLines().first().startsWith(line), qPrintable(folder.logLines().first()));
        QCOMPARE(update.state(), state);
        // The journal goes once the files are settled either way. While they are a mix it stays,
        // for the updater at work or for another try.
        QCOMPARE(QFileInfo::exists(UpdateFolder::journalPath(folder.path())), state == "a mix");
        // Only the unreadable journal is a matter for the user. An updater at work is logged and
        // shows no message.
        if (situation == "garbage") {
            QCOMPARE(desktop.texts(), QStringList{"The last launcher update was interrupted and could not be undone. "
                                                  "Close every launcher and game window, then start the launcher "
                                                  "again. If this message comes back, reinstall the launcher."});
        } else {
            QVERIFY(desktop.shown.isEmpty());
        }

        // With nothing left to put right, a start does nothing and says nothing.
        if (state != "a mix") {
            QFile::remove("LOG.txt");
            finishInterruptedUpdate(&localData);
            QVERIFY(folder.logLines().isEmpty());
            QCOMPARE(update.state(), state);
        }
    }

#ifndef Q_OS_WIN
    // The real launcher, started over an update stopped just after the updater moved into the
    // backup, puts the updater back before it looks for it.
    void launcherStartBringsBackAMissingUpdater()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
        if (!BuildSettings::selfUpdate)
            QSKIP("a launcher that does not update itself leaves updates to the package manager");
        TestFolder folder;
        StagedLauncherUpdate update;
        // Stopped at change 2, where the updater lies in the backup and the launcher program has
        // not moved, so another program can still be put in its place.
        QVERIFY(update.stopAt(2));
        QVERIFY(!QFileInfo::exists(updaterProgramName()));
        // The real launcher in the old one's place, which the update had not reached yet.
        const QString program = placeProgram(TAVRIX_BINARY, folder.path());

        const QStringList lines = startLauncherPastTheUpdater(program, folder);

        const QString line = "Init ## Interrupted launcher update undone, the previous launcher is kept";
        // Finding the line shows that the repair ran, and its position before the master service's
        // failure shows that it ran early in the start-up.
        QVERIFY2(lines.contains(line), qPrintable(lines.join('\n')));
        QVERIFY(!lines.contains("Init !! Updater executable is missing."));
        QVERIFY(lines.contains(masterServiceFailed));
        QVERIFY(lines.indexOf(line) < lines.indexOf(masterServiceFailed));
        // The launcher is left out because a real program stands where "old launcher" was; the
        // other files have to be the old ones, and sub/c.txt has to be absent.
        QCOMPARE(update.state(launcherProgramName()), QByteArray("all old"));
        // Undoing the update must leave the running program alone. The staged "new launcher" is a
        // text of 12 bytes, so the size is enough to tell the two apart.
        QCOMPARE(QFileInfo(program).size(), QFileInfo(TAVRIX_BINARY).size());
    }

    // The real launcher, started after an update: one line about it, and the backup gone.
    void launcherStartReportsTheLastUpdateAndRemovesItsBackup()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
        if (!BuildSettings::selfUpdate)
            QSKIP("a launcher that does not update itself leaves updates to the package manager");
        TestFolder folder;
        const QString program = placeProgram(TAVRIX_BINARY, folder.path());
        // A script that does nothing takes the updater's place, so that the start does not run
        // into a missing updater.
        QVERIFY(writeFile(folder.filePath(updaterProgramName()), "#!/bin/sh\n", true));
        QVERIFY(writeFile(UpdateOutcomeRecord::path(folder.path()),
                          outcomeRecord("2.4.2", statement("2.4.2"), "installed", "")));
        writeBackup(folder.path());
        const QString line = "Init ## Last launcher update: 2.4.2 installed";

        // The outcome is logged by the first start and not by the second. The helper clears the
        // log before each start, so the count is for one start alone.
        for (int start = 0; start < 2; ++start) {
            const QStringList lines = startLauncherPastTheUpdater(program, folder);
            QVERIFY2(lines.contains(masterServiceFailed), qPrintable(lines.join('\n')));
            QCOMPARE(lines.count(line), start == 0 ? 1 : 0);
            // An installed update needs no record once it is reported, so file and backup have to
            // be gone after the first start already.
            QVERIFY(!QFileInfo::exists(UpdateOutcomeRecord::path(folder.path())));
            QVERIFY(!isPresent(UpdateFolder::backupPath(folder.path())));
        }
    }
#endif
};

// Creates a QCoreApplication and no GUI, so the tests in this process need no display; the two
// that start the real launcher check for one themselves. The moc file is included because the test
// class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestCheckUpdate)
#include "test_checkupdate.moc"
