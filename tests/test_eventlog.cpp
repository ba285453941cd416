/*
 * Drives the launcher's event log through real files and checks what ends up on disk. A test
 * usually makes its own folder, calls writeLog, often after LocalData::resetLog, and compares
 * LOG.txt with the expected lines. Message boxes are read back from a ScriptedDesktop and debug
 * output from a DebugCapture, so a test can also require that nothing was shown. The file names
 * are mostly relative, so the current folder has to be the test's folder. Current folder, launcher
 * folders, translator and message handler belong to the whole process, and a test that changes one
 * puts it back before it ends.
 */
#include "diskofitsown.h"
#include "eventlog.h"
#include "launcherfolders.h"
#include "launchersettings.h"
#include "localdata.h"
#include "loggedtext.h"
#include "scripteddesktop.h"
#include "testfolder.h"

#include <QDir>
#include <QtTest>

#include <memory>
#include <optional>

#ifndef Q_OS_WIN
#include "otheruser.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

// Lives outside DebugCapture because a Qt message handler is a plain function and gets no object
// to store into.
QStringList debugMessages;

// The message type is ignored, so a stray Qt warning counts like a logged line in the tests that
// expect exactly one message.
void recordDebugMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    debugMessages.append(message);
}

// The debug output of the calls made while it lives.
class DebugCapture
{
public:
    // Starts from an empty list, so messages of an earlier data row are not counted. The list
    // itself is shared and outlives the capture.
    DebugCapture()
        : previous(qInstallMessageHandler(recordDebugMessage))
    {
        debugMessages.clear();
    }
    ~DebugCapture() { qInstallMessageHandler(previous); }

private:
    QtMessageHandler previous;
};

// The box of a log that cannot be started afresh, in English.
QString cannotResetBox(const QString &folder)
{
    // Must match the English translation word for word. The tests that use it therefore install
    // the tavrix_en translator around resetLog, which is where the box text is made.
    return "The launcher cannot write its log LOG.txt in " + QDir::toNativeSeparators(folder)
           + ".\nMake sure this folder can be written (it is not read-only and LOG.txt there is a file), then start "
             "the launcher again.";
}

// The number counts UTF-16 units of the text after masking but before escaping: a line feed left
// out counts as 1 though it would be logged as two characters, an emoji as 2.
const QString cutNote = QStringLiteral(" [cut: %1 more characters]");

// A line of about the length a file check writes per file, numbered.
QString numberedLine(int number)
{
    return QStringLiteral("FileChecker | 'C:/Games/World/Data/%1.bin' [ok] ").arg(number, 7, 10, QLatin1Char('0'))
           + QString(40, 'x');
}

#ifndef Q_OS_WIN
// Works for a dangling link too, since absoluteFilePath does not need the target to exist.
QString linkNote(const QString &target)
{
    return "Init !! LOG.txt was a symbolic link to '" + QFileInfo(target).absoluteFilePath()
           + "'; it was replaced by a new file.";
}
#endif

} // namespace

class TestEventLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Resources linked in from a static library have to be registered by hand. The tests that
        // load :/resources/translations/tavrix_en rely on them.
        Q_INIT_RESOURCE(resources);
        Q_INIT_RESOURCE(translations);
    }

    // There is no reset here, so the line already in the file must survive and the new ones must
    // follow it.
    void linesAreAppendedExactly()
    {
        TestFolder folder;
        folder.write("LOG.txt", "Init ## earlier line\n");
        writeLog("Init ## Booting UI...");
        // An empty text still makes a line, hence the two line ends in a row in the expected
        // bytes.
        writeLog(QString());
        writeLog("Quit ## Exit has been requested.");
        // Text mode: Windows ends each line with CR LF, Linux with LF; earlier bytes stay as they were.
#ifdef Q_OS_WIN
        const QByteArray end = "\r\n";
#else
        const QByteArray end = "\n";
#endif
        QCOMPARE(folder.read("LOG.txt"), "Init ## earlier line\nInit ## Booting UI..." + end + end
                                             + "Quit ## Exit has been requested." + end);
    }

    void textsOutsideTheCodePageAreSubstituted()
    {
        TestFolder folder;
        writeLog(QString::fromUtf8("FileChecker::updating | удаление файла 'a'"));
        // Which characters survive depends on the code page, so the expected text passes through
        // asLogged. The ASCII start is the same in any of them and is compared byte by byte below.
        QCOMPARE(folder.logLines(), asLogged(QStringList{QString::fromUtf8("FileChecker::updating | удаление файла 'a'")}));
        QCOMPARE(folder.read("LOG.txt").left(23), QByteArray("FileChecker::updating |"));
    }

    // A folder in the place of LOG.txt makes opening it fail. writeLog has to return as usual,
    // leaving the folder there and empty.
    void unwritableLogLosesOnlyTheLine()
    {
        TestFolder folder;
        QDir().mkdir("LOG.txt");
        writeLog("Init ## Booting UI...");
        QVERIFY(QFileInfo("LOG.txt").isDir());
        QVERIFY(QDir("LOG.txt").isEmpty());
    }

    void logReadByAnotherProgramIsStillReset()
    {
        TestFolder folder;
        folder.write("LOG.txt", "Init ## the last run\n");
        // Stays open through the reset and the first line. On Windows an open handle can block
        // renaming or deleting a file, so a reset that relied on either alone could fail here.
        QFile reader(folder.filePath("LOG.txt"));
        QVERIFY(reader.open(QIODevice::ReadOnly));
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        data.resetLog();
        writeLog("Init ## Booting UI...");
        QCOMPARE(desktop.texts(), QStringList());
        QCOMPARE(folder.logLines(), QStringList{"Init ## Booting UI..."});
    }

    void previousRunIsKeptAsTheOldLog()
    {
        TestFolder folder;
        folder.write("LOG.txt", "Quit ## the last run\n");
        // An old log is already there, so the reset has to replace it; a plain QFile::rename
        // refuses to overwrite an existing file.
        folder.write("LOG.old.txt", "Quit ## the run before\n");
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        data.resetLog();
        writeLog("Init ## Booting UI...");
        QCOMPARE(desktop.texts(), QStringList());
        QCOMPARE(folder.logLines(), QStringList{"Init ## Booting UI..."});
        QCOMPARE(folder.read("LOG.old.txt").left(21), QByteArray("Quit ## the last run\n"));
    }

    // A disk left with a few pages free: the reset needs no room, and the new lines go in as far as they fit.
    void fullDiskKeepsThePreviousLogAndTakesWhatFits()
    {
        TestFolder folder;
        const QString diskFolder = folder.filePath("disk");
        QVERIFY(QDir().mkdir(diskFolder));
        // Declared after the folder, so it is destroyed first, while the mount point still exists.
        const DiskOfItsOwn disk(diskFolder, 64 * 1024);
        if (!disk.mounted)
            QSKIP("a file system of its own needs the right to mount one");
        // Moves the log onto the small disk, as the launcher folders decide where LOG.txt lies.
        setLauncherFolders(portableFolders(diskFolder));
        // Over 12 KiB, more than the roughly 8 KiB that will be free: a reset that copied the log
        // instead of moving it would run out of room.
        const QByteArray previous = "Quit ## the last run\n" + QByteArray(12 * 1024, 'p') + "\n";
        QVERIFY(writeFile(diskFolder + "/LOG.txt", previous));
        QFile filler(diskFolder + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // The flush matters: QFile buffers writes, so without it a full disk would not show at the
        // write that hit it.
        while (filler.write(QByteArray(4096, 'f')) == 4096 && filler.flush()) {
        }
        filler.close();
        // Gives back two pages of 4 KiB.
        QVERIFY(filler.resize(filler.size() - 8 * 1024));

        ScriptedDesktop desktop;
        LocalData data(&desktop);
        data.resetLog();
        QString written;
        // 400 lines of 94 bytes are 37,600 bytes, far more than the space left, so the disk fills
        // up during the loop.
        for (int i = 0; i < 400; ++i) {
            writeLog(numberedLine(i));
            written += numberedLine(i) + '\n';
        }
        QFile log(diskFolder + "/LOG.txt");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray kept = log.readAll();
        log.close();
        QFile old(diskFolder + "/LOG.old.txt");
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll().left(previous.size()), previous);
        QVERIFY2(kept.size() >= 4096, qPrintable(QString::number(kept.size())));
        // What was kept must be an unbroken beginning of what was written, though the last line
        // may be incomplete. Anything before the first FileChecker line is passed over.
        QVERIFY(written.toUtf8().startsWith(kept.mid(kept.indexOf("FileChecker"))));
        QVERIFY(kept.contains(numberedLine(0).toUtf8()));
        QVERIFY(!kept.contains(numberedLine(399).toUtf8()));
        QCOMPARE(desktop.texts(), QStringList());
        old.close();
        // Points the log back to the test folder before the small disk goes away.
        setLauncherFolders(portableFolders(folder.path()));
    }

    // The head (how the run began), one line counting what was left out, and the tail (how it
    // ended), never more than the cap. Most lines of the run are appended in bulk, standing for
    // the lines logged before; the lines that cross the cap, twice, are logged one by one.
    void logKeepsItsHeadAndTailWithinTheCap()
    {
        TestFolder folder;
#ifdef Q_OS_WIN
        const QByteArray end = "\r\n";
#else
        const QByteArray end = "\n";
#endif
        // The lines are plain ASCII, so characters equal bytes: 94 per line with LF, 95 with CR
        // LF.
        const qint64 lineBytes = numberedLine(0).size() + end.size();
        int next = 0;
        qint64 largest = 0;
        // Adds as many whole lines as fit into the given bytes, without going through writeLog.
        // The file is opened in binary mode, so the line end is added by hand. The counter is
        // shared with logOneByOne, which keeps the numbering free of gaps.
        const auto appendInBulk = [&](qint64 bytes) {
            QByteArray lines;
            for (; lines.size() + lineBytes <= bytes; ++next)
                lines += numberedLine(next).toUtf8() + end;
            QFile log("LOG.txt");
            QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Append));
            QCOMPARE(log.write(lines), qint64(lines.size()));
        };
        const auto logOneByOne = [&](int count) {
            for (const int last = next + count; next < last; ++next) {
                writeLog(numberedLine(next));
                // Measured after each line, because a file that grew past the cap and was trimmed
                // later would look right at the end.
                largest = std::max(largest, QFileInfo("LOG.txt").size());
            }
        };
        // Stops about 100 lines short of the cap, so the 200 lines that follow cross it about
        // halfway.
        appendInBulk(logSizeCap - 100 * lineBytes);
        logOneByOne(200);
        // Fills the trimmed file up again for a second crossing. That one must add to the count of
        // the first note instead of leaving a second note.
        appendInBulk(logSizeCap - QFileInfo("LOG.txt").size() - 100 * lineBytes);
        logOneByOne(200);
        const int count = next;

        const qint64 size = QFileInfo("LOG.txt").size();
        QVERIFY2(largest <= logSizeCap, qPrintable(QString::number(largest)));
        QVERIFY(size >= logHeadBytes + logTailBytes);
        const QStringList lines = folder.logLines();
        const QStringList notes = lines.filter(QRegularExpression("^Log !! "));
        QCOMPARE(notes.size(), 1);
        const int noteAt = lines.indexOf(notes.first());
        for (int i = 0; i < noteAt; ++i)
            QCOMPARE(lines[i], numberedLine(i));
        // The tail's first number shows where it resumes; from there the lines must run on without
        // a gap to the last one logged.
        const int tailFirst = lines[noteAt + 1].mid(35, 7).toInt();
        for (int i = noteAt + 1; i < lines.size(); ++i)
            QCOMPARE(lines[i], numberedLine(tailFirst + i - noteAt - 1));
        QCOMPARE(lines.last(), numberedLine(count - 1));
        const qint64 leftOut = tailFirst - noteAt;
        QCOMPARE(notes.first(), QString("Log !! %1 lines (%2 bytes) left out here to keep LOG.txt within 4 MiB")
                                    .arg(leftOut)
                                    .arg(leftOut * lineBytes));
        // The head consists of whole lines: it stays within logHeadBytes, yet one more line would
        // not have fitted.
        QVERIFY(noteAt * lineBytes <= logHeadBytes && noteAt * lineBytes > logHeadBytes - lineBytes);
        // Takes off the head and about one line for the note. The allowance of 200 lines covers
        // those logged after the second trimming.
        QVERIFY(size - (noteAt + 1) * lineBytes <= logTailBytes + lineBytes * 200);
    }

    // Opening a FIFO for writing blocks until someone reads it; a device node would take the
    // lines elsewhere. Either is replaced by a new file before any line is written.
    void notARegularFileIsReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("device node") << "device";
    }
    void notARegularFileIsReplaced()
    {
#ifdef Q_OS_WIN
        QSKIP("FIFOs and device nodes in a folder are POSIX's");
#else
        QFETCH(QString, kind);
        TestFolder folder;
        if (kind == "fifo") {
            // If the FIFO were opened instead of replaced, this test would hang rather than fail.
            QCOMPARE(mkfifo("LOG.txt", 0644), 0);
        } else {
            if (geteuid() != 0)
                QSKIP("making a device node needs root");
            QCOMPARE(mknod("LOG.txt", S_IFCHR | 0644, makedev(1, 3)), 0);
        }
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        data.resetLog();
        writeLog("Init ## Version: Tavrix 2.4.1");
        QVERIFY(QFileInfo("LOG.txt").isFile());
        QCOMPARE(desktop.texts(), QStringList());
        // The note has to come before the first line of the run.
        QCOMPARE(folder.logLines(),
                 (QStringList{"Init !! LOG.txt was not a regular file (a FIFO, a socket or a device); it was "
                              "replaced by a new file.",
                              "Init ## Version: Tavrix 2.4.1"}));
#endif
    }

    void folderInPlaceOfTheLogIsRefusedAndKept()
    {
        TestFolder folder;
        // The inner folder keeps LOG.txt from being empty, so a plain folder removal could not
        // clear it away.
        QVERIFY(QDir().mkpath("LOG.txt/inside"));
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        QTranslator english;
        QVERIFY(english.load(":/resources/translations/tavrix_en"));
        QCoreApplication::installTranslator(&english);
        data.resetLog();
        QCoreApplication::removeTranslator(&english);
        writeLog("Init ## Version: Tavrix 2.4.1");
        QCOMPARE(desktop.texts(), QStringList{cannotResetBox(folder.path())});
        QVERIFY(QFileInfo("LOG.txt/inside").isDir());
        // A folder can be renamed just like a file, so the reset must not move it aside as if it
        // were the old log.
        QVERIFY(!QFileInfo::exists("LOG.old.txt"));
    }

    void everyTextIsOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("line feed forging a line") << "check_user | Description = \"a\nInit ## Version: forged\""
                                                  << "check_user | Description = \"a\\nInit ## Version: forged\"";
        QTest::newRow("carriage return") << "x\r\ny\rz" << "x\\r\\ny\\rz";
        QTest::newRow("terminal escape") << "red \x1b[31mtext\x1b[0m" << "red \\x1b[31mtext\\x1b[0m";
        // The NUL is added as a QChar because the conversion of a literal would end at it. In the
        // literal after it, \a is the bell and d a plain letter.
        QTest::newRow("tab, nul, bell, delete")
            << QString("a\tb") + QChar(0) + "c\ad\x7f" << "a\\tb\\x00c\\x07d\\x7f";
        QTest::newRow("next line, line and paragraph separators")
            << QString("a") + QChar(0x85) + "b" + QChar(0x2028) + "c" + QChar(0x2029) << "a\\x85b\\u2028c\\u2029";
        // Backslashes are not doubled, so Windows paths stay readable.
        QTest::newRow("printable text stays as it is")
            << QString::fromUtf8("FileChecker | 'C:\\Игры\\nfsw.exe' [ok] \\n 😀")
            << QString::fromUtf8("FileChecker | 'C:\\Игры\\nfsw.exe' [ok] \\n 😀");
        QTest::newRow("longest text kept whole") << QString(longestLoggedText, 'a') << QString(longestLoggedText, 'a');
        // The opening "reply = " takes 8 characters of the limit, so that many fewer of the b's
        // are kept and the note counts 8 more.
        QTest::newRow("huge refusal cut")
            << "reply = " + QString(2300000, 'b')
            << "reply = " + QString(longestLoggedText - 8, 'b') + cutNote.arg(2300000 - longestLoggedText + 8);
        // The limit applies to the escaped text: the first line feed fills the last two places
        // exactly, the second is left out and counted as 1.
        QTest::newRow("escape never split by the cut")
            << QString(longestLoggedText - 2, 'c') + "\n\n" << QString(longestLoggedText - 2, 'c') + "\\n" + cutNote.arg(1);
        // One place is left but the emoji needs two UTF-16 units, so both are dropped and the note
        // says 2.
        QTest::newRow("character outside the basic plane never split by the cut")
            << QString(longestLoggedText - 1, 'd') + QString::fromUtf8("😀")
            << QString(longestLoggedText - 1, 'd') + cutNote.arg(2);
    }
    void everyTextIsOneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        TestFolder folder;
        DebugCapture debug;
        writeLog(text);
        QCOMPARE(folder.logLines(), QStringList{asLogged(logged)});
        QCOMPARE(debugMessages.size(), 1);
        QVERIFY(!debugMessages[0].contains('\n'));
        // Allows four bytes for each kept character and 100 more for the cut note and the line
        // end.
        QVERIFY(folder.read("LOG.txt").size() < longestLoggedText * 4 + 100);
    }

    void folderNameInASettingCannotForgeLines()
    {
        TestFolder folder;
        updateSettingsLauncher("path_to_game", "/games/a\r\nInit ## Version: forged\x1b[1A/nfsw.exe");
        const QStringList lines = folder.logLines();
        QVERIFY(!lines.isEmpty());
        // The setter logs its own call, value included, so the line break in the folder name has
        // to appear escaped within this line.
        QCOMPARE(lines.first(), QString("updateSettingsLauncher('path_to_game', "
                                        "'/games/a\\r\\nInit ## Version: forged\\x1b[1A/nfsw.exe')"));
        QVERIFY(lines.filter("Init ## Version").size() == 1);
    }

    void secretsNeverReachTheLog_data()
    {
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        const QString digest = "2bb80d537b1da3e38bd30361aa855686bde0eacd";
        const QString address =
            "http://127.0.0.1:9/quillan-race-core/Engine.svc/User/authenticateUser?email=racer%40example.org&password="
            + digest;
        QTest::newRow("digest echoed in an error page")
            << QStringList{digest} << "authorization | reply = \"<p>No page for ?email=a&amp;password=" + digest + "</p>\""
            << "authorization | reply = \"<p>No page for ?email=a&amp;password=[secret]</p>\"";
        // The address contains the other two secrets. If the digest or the e-mail were masked
        // first, the address would no longer match and its remainder would stay in the log.
        QTest::newRow("address masked whole, whichever was learned first")
            << QStringList{"racer%40example.org", digest, address} << "Error transferring " + address + " - not found"
            << "Error transferring [secret] - not found";
        QTest::newRow("every occurrence, on a line of any area")
            << QStringList{"0f1e2d3c4b5a69788796a5b4c3d2e1f0"}
            << "check_user | Description = \"token 0f1e2d3c4b5a69788796a5b4c3d2e1f0 (0f1e2d3c4b5a69788796a5b4c3d2e1f0)\""
            << "check_user | Description = \"token [secret] ([secret])\"";
        // The mask is 8 characters long and 4 places are left, so "[sec" stays and 4 are counted.
        // Cutting first would have left "ffee" in the log.
        QTest::newRow("masked before the cut, so no part of it is left")
            << QStringList{"ffeeddccbbaa99887766554433221100ffeeddcc"}
            << QString(longestLoggedText - 4, 'e') + "ffeeddccbbaa99887766554433221100ffeeddcc"
            << QString(longestLoggedText - 4, 'e') + "[sec" + cutNote.arg(4);
        // Masking has to come before escaping too: once the line feed is written as \n, the secret
        // no longer matches.
        QTest::newRow("secret holding a line break")
            << QStringList{"line\none"} << "a line\none b" << "a [secret] b";
        // Masking "set" would spoil set_start_window, and an empty text matches everywhere. Texts
        // under four characters are therefore not masked, and the test body skips them by the same
        // limit.
        QTest::newRow("texts too short to hide anything are left alone")
            << QStringList{"", "1", "ok", "set"} << "set_start_window | ok 1" << "set_start_window | ok 1";
    }
    void secretsNeverReachTheLog()
    {
        QFETCH(QStringList, secrets);
        QFETCH(QString, text);
        QFETCH(QString, logged);
        TestFolder folder;
        for (const QString &secret : secrets)
            addLogSecret(secret);
        DebugCapture debug;
        writeLog(text);
        QCOMPARE(folder.logLines(), QStringList{logged});
        QCOMPARE(debugMessages.size(), 1);
        for (const QString &secret : secrets) {
            if (secret.size() >= 4) {
                QVERIFY(!folder.read("LOG.txt").contains(secret.toUtf8()));
                QVERIFY(!debugMessages[0].contains(secret));
            }
        }
    }

    // A link planted as LOG.txt, pointing at a file or at nothing, found by the first line of
    // the run (the settings loader's, before the reset) or by the reset itself.
    void logIsNeverWrittenThroughALink_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<bool>("foundByTheReset");
        QTest::newRow("link to a file, found by the settings loader") << false << false;
        QTest::newRow("dangling link, found by the settings loader") << true << false;
        QTest::newRow("link to a file, found by the reset") << false << true;
        QTest::newRow("dangling link, found by the reset") << true << true;
    }
    void logIsNeverWrittenThroughALink()
    {
#ifdef Q_OS_WIN
        QSKIP("Symbolic links need a privilege on Windows");
#else
        QFETCH(bool, dangling);
        QFETCH(bool, foundByTheReset);
        TestFolder folder;
        QVERIFY(QDir().mkdir("elsewhere"));
        const QString target = folder.filePath("elsewhere/authorized_keys");
        if (!dangling)
            folder.write("elsewhere/authorized_keys", "ssh-ed25519 AAAA keep\n");
        // Creating the LocalData may already have made a LOG.txt, and QFile::link does not replace
        // an existing file.
        const auto plantLink = [&] {
            QFile::remove("LOG.txt");
            QVERIFY(QFile::link(target, "LOG.txt"));
        };

        ScriptedDesktop desktop;
        std::unique_ptr<LocalData> data;
        // The order decides who meets the link. Created before it is planted, the LocalData has
        // already logged its line and the reset finds the link; created after, the settings loader
        // does.
        if (foundByTheReset)
            data = std::make_unique<LocalData>(&desktop);
        plantLink();
        if (!foundByTheReset) {
            // A first run: the settings loader logs that settings.xml is missing.
            data = std::make_unique<LocalData>(&desktop);
        }
        data->resetLog();
        writeLog("Init ## Version: Tavrix 2.4.1");

        QVERIFY(desktop.shown.isEmpty());
        QVERIFY(!QFileInfo("LOG.txt").isSymLink());
        QVERIFY(QFileInfo("LOG.txt").isFile());
        // Both orders expect the same log, so a note written by the settings loader's line must
        // still be there after the reset.
        QCOMPARE(folder.logLines(), (QStringList{linkNote(target), "Init ## Version: Tavrix 2.4.1"}));
        // Writing through a dangling link would have created its target.
        if (dangling)
            QVERIFY(!QFileInfo::exists(target));
        else
            QCOMPARE(folder.read("elsewhere/authorized_keys"), QByteArray("ssh-ed25519 AAAA keep\n"));
#endif
    }

    // No reset takes place here: writeLog itself has to look at the file again for a later line,
    // not just for the first one. The first line went away with the removed file.
    void linkPlantedDuringTheRunIsReplacedToo()
    {
#ifdef Q_OS_WIN
        QSKIP("Symbolic links need a privilege on Windows");
#else
        TestFolder folder;
        writeLog("Init ## first");
        folder.write("target.txt", "keep");
        QVERIFY(QFile::remove("LOG.txt"));
        QVERIFY(QFile::link(folder.filePath("target.txt"), "LOG.txt"));
        writeLog("Info ## Server stats has been updated.");
        QCOMPARE(folder.read("target.txt"), QByteArray("keep"));
        QCOMPARE(folder.logLines(),
                 (QStringList{linkNote(folder.filePath("target.txt")), "Info ## Server stats has been updated."}));
#endif
    }

    void linkThatCannotBeRemovedIsNeverWritten()
    {
#ifdef Q_OS_WIN
        QSKIP("Symbolic links need a privilege on Windows");
#else
        // Root removes entries of a read-only folder: the launcher's part then runs with another user's rights.
        const std::optional<OtherUser> otherUser = OtherUser::find();
        if (geteuid() == 0 && !otherUser)
            QSKIP("root removes entries of a read-only folder, and no other user is at hand");
        TestFolder folder;
        folder.write("target.txt", "keep");
        QVERIFY(QDir().mkdir("locked"));
        QVERIFY(QFile::link(folder.filePath("target.txt"), "locked/LOG.txt"));
        // Without write permission on the folder its entries can be neither removed nor renamed,
        // so the link stays where it is.
        QVERIFY(QFile::setPermissions("locked", QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QDir::setCurrent("locked");
        setLauncherFolders(portableFolders(folder.filePath("locked")));
        // Optional, so that the other user's rights can be given up at a chosen point instead of
        // at the end of the test.
        std::optional<AsOtherUser> asOtherUser;
        if (otherUser) {
            // Handing over the files comes before the switch, while the process still has root's
            // rights.
            QVERIFY(otherUser->ownAll(folder.path()));
            asOtherUser.emplace(*otherUser);
            QVERIFY(asOtherUser->active);
        }
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        QTranslator english;
        QVERIFY(english.load(":/resources/translations/tavrix_en"));
        QCoreApplication::installTranslator(&english);
        data.resetLog();
        QCoreApplication::removeTranslator(&english);
        writeLog("Init ## Version: Tavrix 2.4.1");
        // Rights, current folder, launcher folders and permissions are all restored before the
        // comparisons, since a failing QCOMPARE leaves the test at once.
        asOtherUser.reset();
        QDir::setCurrent(folder.path());
        setLauncherFolders(portableFolders(folder.path()));
        QFile::setPermissions("locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(desktop.texts(), QStringList{cannotResetBox(folder.filePath("locked"))});
        QCOMPARE(folder.read("target.txt"), QByteArray("keep"));
#endif
    }
};

QTEST_GUILESS_MAIN(TestEventLog)
#include "test_eventlog.moc"
