// How the Linux launcher starts the game: a Windows program through the Wine the player has or
// chose, in the prefix whose settings the launcher edits; and how it reads the game's end.
#include "gameprocess.h"
#include "gamesettingspath.h"
#include "scopedvariable.h"
#include "testfolder.h"
#include "winechoice_linux.h"
#include "windowsprogram.h"

#include <QDir>
#include <QtTest>

namespace {

// Passed through unchanged: after the game's path under Wine, and alone for a native program.
const QStringList fourArguments{"VELMORA", "http://127.0.0.1:9/quillan-race-core/Engine.svc",
                                "0123456789abcdef0123456789abcdef", "1001"};

// A program that would run: any executable file will do, nothing starts it here.
void makeProgram(const QString &path, bool executable = true)
{
    // A failed QVERIFY here leaves only this helper; the test is marked as failed but its caller
    // runs on. Callers pass nested paths without making the folders, so writeFile has to create
    // them.
    QVERIFY(writeFile(path, "#!/bin/sh\nexit 0\n", executable));
}

} // namespace

class TestGameProcess : public QObject
{
    Q_OBJECT

private slots:
    // "@" in a path stands for the test folder; "bin" is the whole search path.
    void wineIsTheOneThePlayerHasOrChose_data()
    {
        // Programs are created relative to the test folder, and a suffix after a colon makes one
        // not executable. In each row exactly one of wine and missing is filled: either a Wine is
        // found, or the result names what could not be found.
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("wine");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("settingsChoice");
        QTest::newRow("wine from the search path") << QStringList{"bin/wine", "bin/wine64"} << "" << "@/bin/wine" << "" << "";
        QTest::newRow("wine64 without wine") << QStringList{"bin/wine64"} << "" << "@/bin/wine64" << "" << "";
        QTest::newRow("a wine that cannot run is passed over")
            << QStringList{"bin/wine:not executable", "bin/wine64"} << "" << "@/bin/wine64" << "" << "";
        QTest::newRow("TAVRIX_WINE as a path") << QStringList{"bin/wine", "builds/wine-9/bin/wine"}
                                               << "@/builds/wine-9/bin/wine" << "@/builds/wine-9/bin/wine" << "" << "";
        QTest::newRow("TAVRIX_WINE as a name on the search path")
            << QStringList{"bin/wine", "bin/wine-staging"} << "wine-staging" << "@/bin/wine-staging" << "" << "";
        // An explicit choice is never swapped for the bin/wine that is also there. The path is
        // reported as the player gave it, so the message can name it.
        QTest::newRow("TAVRIX_WINE naming no file is missing, not replaced")
            << QStringList{"bin/wine"} << "@/nowhere/wine" << "" << "@/nowhere/wine" << "";
        QTest::newRow("TAVRIX_WINE naming no program on the search path")
            << QStringList{"bin/wine"} << "wine-staging" << "" << "wine-staging" << "";
        // A folder is not searched for a Wine inside it, although this one holds bin/wine.
        QTest::newRow("TAVRIX_WINE naming a folder") << QStringList{"bin/wine", "builds/wine-9/bin/wine"}
                                                     << "@/builds/wine-9" << "" << "@/builds/wine-9" << "";
        // Nobody chose anything here, so the plain name wine is reported as missing.
        QTest::newRow("no Wine at all") << QStringList{} << "" << "" << "wine" << "";
        QTest::newRow("the build chosen in the settings")
            << QStringList{"bin/wine", "opt/wine-staging/bin/wine"} << "" << "@/opt/wine-staging/bin/wine" << ""
            << "@/opt/wine-staging/bin/wine";
        QTest::newRow("TAVRIX_WINE wins over the settings")
            << QStringList{"bin/wine", "opt/wine-staging/bin/wine", "builds/wine-9/bin/wine"}
            << "@/builds/wine-9/bin/wine" << "@/builds/wine-9/bin/wine" << "" << "@/opt/wine-staging/bin/wine";
        QTest::newRow("a chosen build that is gone is missing, not replaced")
            << QStringList{"bin/wine"} << "" << "" << "@/opt/wine-staging/bin/wine" << "@/opt/wine-staging/bin/wine";
    }
    void wineIsTheOneThePlayerHasOrChose()
    {
        QFETCH(QStringList, programs);
        QFETCH(QString, chosen);
        QFETCH(QString, wine);
        QFETCH(QString, missing);
        QFETCH(QString, settingsChoice);
        TestFolder folder;
        // Made even when a row has no programs, so that PATH names an existing, empty folder.
        QDir().mkpath(folder.filePath("bin"));
        QString error;
        // An empty path saves no choice of build; false means the game gets no prefix of its own.
        QVERIFY2(saveWineChoice({QString(settingsChoice).replace("@", folder.path()), false}, error), qPrintable(error));
        for (const QString &program : programs) {
            const QStringList parts = program.split(':');
            // "bin/wine:not executable" splits into two parts, so the file is written without the
            // right to run.
            makeProgram(folder.filePath(parts[0]), parts.size() == 1);
        }
        QVERIFY(QDir().mkpath(folder.filePath("game")));
        // A real Windows program is needed: a script named nfsw.exe would count as native and
        // never reach Wine. QFile::copy makes no folders, hence the mkpath before it.
        QVERIFY(QFile::copy(WIN32_FAKEGAME_BINARY, folder.filePath("game/nfsw.exe")));
        // PATH is replaced, not extended, so a Wine installed on the machine running the test
        // cannot be picked up.
        ScopedVariable path("PATH", QFile::encodeName(folder.filePath("bin")));
        // With false as the third argument the variable is unset, which is different from being
        // set to an empty value.
        ScopedVariable tavrixWine("TAVRIX_WINE", QFile::encodeName(QString(chosen).replace("@", folder.path())),
                                  !chosen.isEmpty());

        const QString game = folder.filePath("game/nfsw.exe");
        const GameCommand command = gameCommand(game, fourArguments);
        QCOMPARE(command.missingProgram, QString(missing).replace("@", folder.path()));
        QCOMPARE(command.wineProgram, QString(wine).replace("@", folder.path()));
        // This holds for the missing rows too, where both are empty.
        QCOMPARE(command.program, command.wineProgram);
        if (wine.isEmpty())
            return;
        // Wine takes the Windows program as its first argument and hands the rest to it.
        QCOMPARE(command.arguments, QStringList{game} + fourArguments);
        QCOMPARE(command.winePrefix, folder.filePath("wineprefix"));
    }

    // The prefix is Wine's own choice made explicit, and the game settings page edits the
    // UserSettings.xml inside that very prefix.
    void gameRunsInThePrefixOfItsSettings_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("ownPrefix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("WINEPREFIX") << "@/games/prefix" << false << "@/games/prefix";
        // Wine's default lies in the home folder, so this row holds only while the home folder is
        // the test folder.
        QTest::newRow("no WINEPREFIX: ~/.wine") << "" << false << "@/.wine";
        QTest::newRow("the game's own prefix, whatever WINEPREFIX says") << "@/games/prefix" << true << "@/wineprefix";
    }
    void gameRunsInThePrefixOfItsSettings()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, ownPrefix);
        QFETCH(QString, expected);
        TestFolder folder;
        QString error;
        QVERIFY2(saveWineChoice({QString(), ownPrefix}, error), qPrintable(error));
        makeProgram(folder.filePath("bin/wine"));
        // The copy goes into bin because makeProgram has just created that folder.
        QVERIFY(QFile::copy(WIN32_FAKEGAME_BINARY, folder.filePath("bin/nfsw.exe")));
        ScopedVariable path("PATH", QFile::encodeName(folder.filePath("bin")));
        ScopedVariable winePrefix("WINEPREFIX", QFile::encodeName(QString(prefix).replace("@", folder.path())),
                                  !prefix.isEmpty());
        const GameCommand command = gameCommand(folder.filePath("bin/nfsw.exe"), fourArguments);
        QCOMPARE(command.winePrefix, QString(expected).replace("@", folder.path()));
        // The prefix is also put into the game's environment, even where it is only the default,
        // so Wine cannot settle on another one.
        QCOMPARE(command.environment.value("WINEPREFIX"), command.winePrefix);
        // Compared only up to users/, since the folder below it is named after a user. The call
        // must come while the scoped WINEPREFIX is in force, or the two paths would be worked out
        // from different environments.
        QVERIFY2(gameSettingsPath().startsWith(command.winePrefix + "/drive_c/users/"), qPrintable(gameSettingsPath()));
    }

    // Wine's error lines reach the game's output, for the player to be shown when the game ends
    // at once; its fixme noise stays out, unless the player asked for something else.
    void wineDebugKeepsErrorsUnlessThePlayerSetIt_data()
    {
        // A separate flag is needed because an empty playerValue alone cannot tell an unset
        // variable from one the player set to nothing; the first gets the default, the second
        // stays empty.
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("playerValue");
        QTest::addColumn<QString>("gameValue");
        QTest::newRow("not set") << false << "" << "fixme-all";
        QTest::newRow("set by the player") << true << "warn+module" << "warn+module";
        QTest::newRow("set empty by the player") << true << "" << "";
    }
    void wineDebugKeepsErrorsUnlessThePlayerSetIt()
    {
        QFETCH(bool, set);
        QFETCH(QString, playerValue);
        QFETCH(QString, gameValue);
        TestFolder folder;
        makeProgram(folder.filePath("bin/wine"));
        QVERIFY(QFile::copy(WIN32_FAKEGAME_BINARY, folder.filePath("bin/nfsw.exe")));
        ScopedVariable path("PATH", QFile::encodeName(folder.filePath("bin")));
        ScopedVariable wineDebug("WINEDEBUG", playerValue.toUtf8(), set);
        // An unrelated variable shows that the player's environment is carried over and not built
        // anew.
        ScopedVariable other("TAVRIX_TEST_PLAYER_VARIABLE", "kept");
        const GameCommand command = gameCommand(folder.filePath("bin/nfsw.exe"), fourArguments);
        // value() also gives an empty string for an absent variable, so the "set empty" row would
        // pass without this check.
        QVERIFY(command.environment.contains("WINEDEBUG"));
        QCOMPARE(command.environment.value("WINEDEBUG"), gameValue);
        QCOMPARE(command.environment.value("TAVRIX_TEST_PLAYER_VARIABLE"), QString("kept"));
    }

    // A native program of the game's name (the Linux substitute game) runs as it is, in the
    // player's environment: nothing of Wine is added.
    void nativeProgramStartsAsItIs()
    {
        TestFolder folder;
        // A Wine is available here, so the test shows that it is left out by choice and not for
        // want of one.
        makeProgram(folder.filePath("bin/wine"));
        // The content starts with #!, which makes it native in spite of the .exe name.
        makeProgram(folder.filePath("game/nfsw.exe"));
        ScopedVariable path("PATH", QFile::encodeName(folder.filePath("bin")));
        // Unset, so that a WINEDEBUG added by the launcher would show up as a difference in the
        // last comparison. A value already set on the machine would hide it.
        ScopedVariable wineDebug("WINEDEBUG", "", false);
        const GameCommand command = gameCommand(folder.filePath("game/nfsw.exe"), fourArguments);
        QCOMPARE(command.program, folder.filePath("game/nfsw.exe"));
        QCOMPARE(command.arguments, fourArguments);
        QCOMPARE(command.wineProgram, QString());
        QCOMPARE(command.winePrefix, QString());
        QCOMPARE(command.missingProgram, QString());
        QCOMPARE(command.environment, QProcessEnvironment::systemEnvironment());
    }

    // The kind of program is read from its header: only Windows programs of a known processor
    // go to Wine, and a damaged one is told apart from a program of this system.
    void programKindIsReadFromTheHeader_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Held as int because an enum column would need Q_DECLARE_METATYPE.
        QTest::addColumn<int>("kind");
        // Lowest byte first: 0x014c in two bytes becomes 4c 01, and 0x80 in four becomes 80 00 00
        // 00.
        const auto littleEndian = [](quint32 value, int size) {
            QByteArray bytes;
            for (int i = 0; i < size; ++i)
                bytes.append(char((value >> (8 * i)) & 0xff));
            return bytes;
        };
        // Builds just enough of a Windows program to be recognised: MZ at the start, the PE
        // header's offset at 0x3c, and at that offset the signature followed by the machine
        // number.
        const auto pe = [&](quint16 machine, quint32 offset = 0x80) {
            // Padding to 0x3c puts the four offset bytes at 60 to 63, so the file is 64 bytes long
            // at this point.
            QByteArray file = QByteArray("MZ").leftJustified(0x3c, '\0') + littleEndian(offset, 4);
            // The explicit length 4 keeps the two zero bytes of the signature; without it the text
            // would end at the first zero.
            file = file.leftJustified(int(offset), '\0') + QByteArray("PE\0\0", 4) + littleEndian(machine, 2);
            // 24 bytes are the signature's 4 and the file header's 20, so the header is complete
            // though its other fields are zero.
            return file.leftJustified(int(offset) + 24, '\0');
        };
        QTest::newRow("32-bit Windows program") << pe(0x014c) << int(ProgramKind::WindowsI386);
        QTest::newRow("64-bit Windows program") << pe(0x8664) << int(ProgramKind::WindowsX86_64);
        QTest::newRow("ARM64 Windows program") << pe(0xaa64) << int(ProgramKind::OtherWindowsMachine);
        // The header begins at byte 65536, so reading only a first small block of the file is not
        // enough.
        QTest::newRow("PE header far into the file") << pe(0x014c, 0x10000) << int(ProgramKind::WindowsI386);
        // The filler also covers the offset field, which then reads 0x90909090, far beyond the 512
        // bytes there are.
        QTest::newRow("DOS program, no PE header") << QByteArray("MZ").leftJustified(0x200, '\x90')
                                                   << int(ProgramKind::NotAWindowsProgram);
        // The 64 bytes kept include the offset field, but it points to byte 128.
        QTest::newRow("PE offset beyond the end") << pe(0x014c).left(0x40) << int(ProgramKind::NotAWindowsProgram);
        QTest::newRow("cut right after MZ") << QByteArray("MZ") << int(ProgramKind::NotAWindowsProgram);
        // No known start at all gives NotAProgram, while a file that starts with MZ and goes wrong
        // later gives NotAWindowsProgram.
        QTest::newRow("HTML page saved as the game") << QByteArray("<html><body>503</body></html>")
                                                     << int(ProgramKind::NotAProgram);
        QTest::newRow("empty file") << QByteArray() << int(ProgramKind::NotAProgram);
        // The literal is split because in "\x7fELF" the E would be read as one more hex digit.
        QTest::newRow("ELF program") << QByteArray("\x7f" "ELF\x02\x01\x01").leftJustified(64, '\0')
                                     << int(ProgramKind::Native);
        QTest::newRow("script") << QByteArray("#!/bin/sh\nexit 0\n") << int(ProgramKind::Native);
    }
    void programKindIsReadFromTheHeader()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        TestFolder folder;
        // The name is the same for each row, so only the content can decide.
        QVERIFY(writeFile(folder.filePath("nfsw.exe"), content));
        QCOMPARE(int(programKind(folder.filePath("nfsw.exe"))), kind);
    }

    void theSubstituteGamesAreOfTheirKind()
    {
        QCOMPARE(int(programKind(WIN32_FAKEGAME_BINARY)), int(ProgramKind::WindowsI386));
        QCOMPARE(int(programKind(WIN64_FAKEGAME_BINARY)), int(ProgramKind::WindowsX86_64));
        // A file that cannot be opened has its own kind, apart from the empty file, which is
        // NotAProgram.
        QCOMPARE(int(programKind(TestFolder().filePath("missing.exe"))), int(ProgramKind::Unreadable));
    }

    void gameEndIsToldInTheGamesTerms_data()
    {
        QTest::addColumn<bool>("underWine");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("signal");
        // An exit status keeps only the lowest 8 bits, so 0xC0000005 arrives as 5. The expected
        // code is the same 32 bits read as a signed number.
        QTest::newRow("Wine: access violation C0000005 arrives as 5") << true << 5 << false << -1073741819 << "";
        // -6 is 0xFFFFFFFA, whose lowest byte 0xFA is 250.
        QTest::newRow("Wine: -6 arrives as 250") << true << 250 << false << -6 << "";
        // The lowest byte of -1 would be 255 as well, yet the code is left as 255 and not turned
        // negative.
        QTest::newRow("Wine: 255") << true << 255 << false << 255 << "";
        QTest::newRow("Wine: 1") << true << 1 << false << 1 << "";
        QTest::newRow("Wine: 0") << true << 0 << false << 0 << "";
        // The same 5 and 250 without Wine stay as they are: the translation belongs to Wine alone.
        QTest::newRow("native: 5 is 5") << false << 5 << false << 5 << "";
        QTest::newRow("native: 250 is 250") << false << 250 << false << 250 << "";
        // After a crash the exit code is taken as a signal number, so 9 becomes SIGKILL, under
        // Wine as well.
        QTest::newRow("Wine killed") << true << 9 << true << 0 << "SIGKILL";
        QTest::newRow("native crashed") << false << 11 << true << 0 << "SIGSEGV";
        QTest::newRow("native aborted") << false << 6 << true << 0 << "SIGABRT";
        QTest::newRow("a signal without a name") << false << 40 << true << 0 << "signal 40";
    }
    void gameEndIsToldInTheGamesTerms()
    {
        QFETCH(bool, underWine);
        QFETCH(int, exitCode);
        QFETCH(bool, crashed);
        QFETCH(int, code);
        QFETCH(QString, signal);
        // Only the program fields are filled. A native game is the case where wineProgram stays
        // empty.
        GameCommand command;
        if (underWine)
            command.program = command.wineProgram = "/usr/bin/wine";
        const GameExit end = gameExit(command, exitCode, crashed ? QProcess::CrashExit : QProcess::NormalExit);
        QCOMPARE(end.signalName, signal);
        // In the rows with a signal the code column is only a filler, so it is not compared.
        if (signal.isEmpty())
            QCOMPARE(end.code, code);
    }
};

QTEST_GUILESS_MAIN(TestGameProcess)
#include "test_gameprocess.moc"
