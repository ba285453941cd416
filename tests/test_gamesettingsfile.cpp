/*
 * Checks loading and saving of the game's UserSettings.xml by running loadGameSettings and
 * saveGameSettings on real files. A test that touches the disk makes its TestFolder first, because
 * gameSettingsPath() then resolves inside that folder; it puts content at that path, loads or
 * saves, and compares the outcome, the bytes left behind and often the log lines. The template
 * tests read templateContent() directly and establish the values that templatePage() and the
 * repair tests rely on. Slots ending in _data supply rows to the slot of the same name. The
 * helpers at the top provoke conditions that are hard to get otherwise, such as a file that root
 * cannot open or a write that fails halfway.
 */
#include "diskofitsown.h"
#include "gamesettingsfile.h"
#include "gamesettingsfixture.h"
#include "gamesettingspath.h"
#include "otheruser.h"
#include "scopedvariable.h"
#include "testfolder.h"

#include <QDir>
#include <QLocalServer>
#include <QTextCodec>
#include <QtTest>

#include <optional>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The whole log, in order, of a load that finds no usable file and puts the template in its place;
// the tests for a missing file and for an empty one expect the same four lines.
const QStringList repairLines = {"on_gs_button_clicked()", "on_gs_button_clicked | Couldn't open UserSettings.xml",
                                 "on_gs_button_clicked | fixed", "on_gs_button_clicked | close UserSettings.xml"};

// What a load of the template makes of a page; the template holds no detailed settings.
Fields templatePage(const GameSettings &before)
{
    // Page values are not the file's raw text: screenwindowed 0 reads as false, vsyncon 1 as true,
    // enableaero 0 turns into disableAero true, and the language EN becomes 0. Fields not listed
    // here keep what the page held before, so a caller passing changedPage() also proves that a
    // load does not reset them.
    return with(fields(before), {{"language", "0"}, {"screenWindowed", "false"}, {"vsync", "true"},
                                 {"disableAero", "true"}, {"screenRefresh", "60"}, {"screenWidth", "1024"},
                                 {"screenHeight", "768"}, {"brightness", "52"}, {"pixelAspectRatioOverride", "0"},
                                 {"audioMode", "0"}, {"performanceLevel", "2"}});
}

// A settings file in the given encoding: its declaration (none when empty), an element the
// launcher does not know holding the markup, and brightness 52.
QByteArray encodedSettingsFile(const QByteArray &codecName, const QString &declaration, bool byteOrderMark,
                               const QString &nameMarkup)
{
    // The markup goes in unescaped, so a row can pass a character reference such as &#x416; as
    // well as plain letters. The document holds no other page value than brightness.
    const QString document = declaration + "<Settings>\n  <UI><Name Type=\"string\">" + nameMarkup
                             + "</Name></UI>\n  <VideoConfig><brightness Type=\"int\">52</brightness></VideoConfig>\n"
                               "</Settings>\n";
    // With a state object, the UTF codecs write a byte order mark unless IgnoreHeader is set; the
    // one-byte encodings have no mark, so the flag makes no difference to them.
    QTextCodec::ConverterState state(byteOrderMark ? QTextCodec::DefaultConversion : QTextCodec::IgnoreHeader);
    return QTextCodec::codecForName(codecName)->fromUnicode(document.constData(), document.size(), &state);
}

// A socket is a file that is there and that nobody, root included, can open for reading.
// Socket addresses are short, so it is made in a short folder and moved into place.
bool makeSocketFile(const QString &path)
{
    // The folder and what is left in it vanish on return, which is why the socket has to be moved
    // out before that.
    QTemporaryDir shortFolder(QDir::tempPath() + "/s");
    QLocalServer server;
    // The order matters: listening creates the socket file, and the rename must come while the
    // server still listens. On closing, the server removes the file under the name it listened on;
    // by then nothing is left there, so the moved socket stays. The folder of the target path must
    // exist already.
    return shortFolder.isValid() && server.listen(shortFolder.filePath("s"))
           && QFile::rename(shortFolder.filePath("s"), path);
}

// Writes beyond this size fail, as on a full disk; for root too.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, log file included, so an object should live just as
    // long as the one call under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // A write past the limit raises SIGXFSZ, whose default action ends the process. Ignored,
        // it lets the write return an error instead, and that is what the tests need; so it is set
        // before the limit.
        previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous);
        // Starting from the current values leaves the hard limit alone. A process without
        // privileges may raise its soft limit back up to the hard one but could not raise a
        // lowered hard limit, so the destructor depends on this.
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the limit goes first, so no write can meet it once the
    // old signal handling is back.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        ::signal(SIGXFSZ, previousHandler);
    }

private:
    // Both the soft and the hard limit as they were before the constructor ran.
    rlimit previous;
    // What signal() returned, to be reinstated as it was, whether default, ignored or a handler.
    sighandler_t previousHandler;
};

} // namespace

// Where the file lies, how it is made from the template and how a save replaces it.
class TestGameSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this slot before the tests. The macro registers the embedded resources
    // explicitly, which Qt requires when they are linked in from a static library, where the
    // linker may drop their automatic registration.
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    // Looks at the template twice: first as text, for line ends and indentation, then as a parsed
    // document, for sections, types and the absence of detailed settings.
    void templateIsACompleteSettingsDocument()
    {
        const QByteArray content = templateContent();
        QVERIFY(content.size() > 10000);
        QVERIFY(!content.contains("<?xml"));
        QVERIFY(content.endsWith("\r\n"));
        // Together the two counts rule out mixed line ends: each line feed has a carriage return
        // before it, and no carriage return stands alone.
        QCOMPARE(content.count("\r\n"), content.count('\n'));
        QCOMPARE(content.count('\r'), content.count('\n'));
        int depth = 0;
        const QList<QByteArray> lines = content.split('\n');
        // The content ends in a line break, so split() yields an empty last item, which the bound
        // skips. Each remaining item still ends in its carriage return, and chopped(1) takes that
        // off.
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const QByteArray line = lines[i].chopped(1);
            const QByteArray tag = line.trimmed();
            if (tag.startsWith("</"))
                --depth;
            // A closing tag lowers the depth before this check, so it must line up with its
            // opening tag. At depth 2, for instance, a line has to start with exactly 8 blanks,
            // and trailing blanks fail too because the tag is trimmed.
            QVERIFY2(line == QByteArray(4 * depth, ' ') + tag, line.constData());
            // Just a line that opens an element and leaves it open adds a level; one like <size
            // Type="int">0</size> contains its own closing tag and changes nothing.
            if (!tag.startsWith("</") && !tag.endsWith("/>") && !tag.contains("</"))
                ++depth;
        }
        // A tag left open or closed once too often would end at another depth than 0.
        QCOMPARE(depth, 0);

        QDomDocument document;
        QVERIFY(document.setContent(content));
        const QDomElement root = document.documentElement();
        QCOMPARE(root.tagName(), QString("Settings"));
        QStringList sections;
        for (QDomElement section = root.firstChildElement(); !section.isNull(); section = section.nextSiblingElement())
            sections << section.tagName();
        // Names and order are both compared. The order is by character code, which puts _Chat
        // after the capital letters.
        QCOMPARE(sections, (QStringList{"Debug", "Gadgets", "MapConfig", "PersistentValue", "Physics", "ScreenFlow",
                                        "Tooltip", "Tutorial", "UI", "VideoConfig", "_Chat"}));
        const QStringList types = {"int", "float", "bool", "string", "xml"};
        int leaves = 0;
        // A list used as a stack walks the tree without recursion; the order of visits does not
        // matter to the checks.
        QVector<QDomElement> pending = {root};
        while (!pending.isEmpty()) {
            const QDomElement element = pending.takeLast();
            // Leaves are elements without child elements; the root is excluded because it carries
            // no value of its own. Each leaf must name one of the five types.
            if (element.parentNode() != document && element.firstChildElement().isNull()) {
                QVERIFY2(types.contains(element.attribute("Type")), qPrintable(element.tagName()));
                ++leaves;
            }
            for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
                pending << child;
        }
        QVERIFY(leaves > 200);
        // templatePage() rests on this: as the template lacks these elements, loading it cannot
        // change the detailed fields of a page.
        for (const DetailedRow &row : detailedRows)
            QVERIFY2(document.elementsByTagName(row.element).isEmpty(), qPrintable(row.element));
    }

    // Each path is a section and an element name joined by one slash, since templateValues() looks
    // just two levels deep.
    void templateValues_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::newRow("Language") << "UI/Language" << "EN" << "string";
        // These are the 17 entries that templateValues() counts in the section, so an element
        // added to the template needs a row here and a new count there.
        const QList<QPair<QString, QString>> video = {
            {"audiomode", "1"}, {"audioquality", "0"}, {"brightness", "52"}, {"enableaero", "0"},
            {"firsttime", "0"}, {"forcesm1x", "false"}, {"performancelevel", "2"},
            {"pixelaspectratiooverride", "0"}, {"screenheight", "768"}, {"screenleft", "2147483647"},
            {"screenrefresh", "60"}, {"screentop", "2147483647"}, {"screenwidth", "1024"},
            {"screenwindowed", "0"}, {"size", "0"}, {"version", "65545"}, {"vsyncon", "1"},
        };
        for (const auto &[name, text] : video) {
            // Two names differ from the rest, which are int. Although forcesm1x and screenwindowed
            // are both switches, the first is a bool written as false and the second an int
            // written as 0.
            const QString type = name == "forcesm1x" ? "bool" : name == "pixelaspectratiooverride" ? "float" : "int";
            QTest::newRow(qPrintable(name)) << "VideoConfig/" + name << text << type;
        }
    }
    void templateValues()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, type);
        const QDomDocument document = parsed(templateContent());
        const QStringList steps = path.split('/');
        const QDomElement section = document.documentElement().firstChildElement(steps[0]);
        const QDomElement element = section.firstChildElement(steps[1]);
        QVERIFY(!element.isNull());
        QCOMPARE(element.text(), text);
        QCOMPARE(element.attribute("Type"), type);
        // The name must be unique in the whole document, so that a lookup by tag name alone also
        // ends at this element.
        QCOMPARE(document.elementsByTagName(steps[1]).size(), 1);
        // Counts child nodes, not just elements, so a comment inside the section would fail here
        // as well as an extra setting.
        if (steps[0] == "VideoConfig")
            QCOMPARE(section.childNodes().size(), 17);
    }

    // Here the value is an attribute, unlike the element texts checked by templateValues(). It has
    // to agree with VideoConfig/audiomode, which is 1 too.
    void templateAudioOptions()
    {
        const QDomDocument document = parsed(templateContent());
        const QDomElement options =
            document.documentElement().firstChildElement("UI").firstChildElement("Audio").firstChildElement("AudioOptions");
        QCOMPARE(options.attribute("AudioMode"), QString("1"));
        QCOMPARE(document.elementsByTagName("AudioOptions").size(), 1);
    }

    // Runs the whole first use: nothing on disk, a load that creates folders and file, then a save
    // over the result.
    void firstUseMakesTheFileFromTheTemplate()
    {
        TestFolder folder;
        const QString path = gameSettingsPath();
        QVERIFY(path.startsWith(folder.path() + "/wineprefix/drive_c/users/"));
        // Asking for the path must not create anything, otherwise the load below would no longer
        // start from a missing prefix.
        QVERIFY(!QFileInfo::exists(folder.filePath("wineprefix")));

        GameSettings values;
        const GameSettingsLoad result = loadGameSettings(values);

        QVERIFY(result.loaded);
        QVERIFY(QFileInfo(QFileInfo(path).absolutePath()).isDir());
        QCOMPARE(readGameFile(), templateContent());
        // Files in a Qt resource report read-only permissions, which a plain copy carries over;
        // without the owner's right to write, the player could not change the new file.
        QVERIFY(QFile::permissions(path) & QFileDevice::WriteOwner);
        QVERIFY(QFile::permissions(path) & QFileDevice::ReadOwner);
        QCOMPARE(fields(values), templatePage(GameSettings()));
        QCOMPARE(result.requirement, GameSettingsRequirement::PerformanceLevel5);
        QCOMPARE(QString(gameSettingsRequirementKey(result.requirement)), QString("Requirement: Perfomance level 5"));
        QCOMPARE(folder.logLines(), repairLines);

        // The copy of the read-only resource can be saved over.
        values.brightness = "60";
        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);
        QCOMPARE(elementText(readGameFile(), "brightness"), QString("60"));
    }

    // A file of zero bytes holds no values to lose, so a load treats it like a missing one. A save
    // does not: unparsableFileIsNotTouched() expects it to refuse the same empty file.
    void emptyFileIsReplacedByTheTemplate()
    {
        TestFolder folder;
        writeGameFile(QByteArray());

        GameSettings values;
        QVERIFY(loadGameSettings(values).loaded);
        QCOMPARE(readGameFile(), templateContent());
        QCOMPARE(values.brightness, QString("52"));
        QCOMPARE(folder.logLines(), repairLines);
    }

    // It may hold the player's values: the page shows the template's, the file stays.
    void fileThatIsThereButUnreadableIsLeftAlone_data()
    {
        QTest::addColumn<bool>("socket");
        QTest::addColumn<QString>("reason");
        QTest::newRow("mode 000") << false << "Permission denied";
        // Opening a socket file fails with this error whoever asks, so this row needs no switch to
        // another user.
        QTest::newRow("socket") << true << "No such device or address";
    }
    // Covers both directions on one file: the load must report success and show the template's
    // values without writing, and the save that follows must leave the file alone too.
    void fileThatIsThereButUnreadableIsLeftAlone()
    {
        QFETCH(bool, socket);
        QFETCH(QString, reason);
        // Root reads every file: the load then runs with another user's rights.
        const std::optional<OtherUser> otherUser = OtherUser::find();
        // Mode 000 does not stop root, so as root that row needs another account to run under. An
        // ordinary user is refused as it is, and the socket row works for both.
        if (!socket && ::geteuid() == 0 && !otherUser)
            QSKIP("root reads every file, and no other user is at hand");
        TestFolder folder;
        const QByteArray content = settingsFile(leaf("brightness", "10"));
        if (socket) {
            QVERIFY(QDir().mkpath(QFileInfo(gameSettingsPath()).absolutePath()));
            QVERIFY(makeSocketFile(gameSettingsPath()));
        } else {
            writeGameFile(content);
            // An empty set of permissions is mode 000.
            QVERIFY(QFile::setPermissions(gameSettingsPath(), QFileDevice::Permissions()));
        }
        const QFileInfo before(gameSettingsPath());
        QVERIFY(before.exists());

        // Starts from values that differ from the defaults, to tell fields the template sets from
        // fields it leaves.
        GameSettings values = changedPage();
        // Declared after the folder and therefore destroyed before it, so a check that fails and
        // returns early gives the rights back before the folder is cleaned up.
        std::optional<AsOtherUser> asOtherUser;
        if (!socket && otherUser) {
            // Ownership has to change while the process still has root's rights. The other user
            // must own the folders as well, so that the refusal comes from the file's mode and not
            // from a folder it may not enter.
            QVERIFY(otherUser->ownAll(folder.path()));
            asOtherUser.emplace(*otherUser);
            QVERIFY(asOtherUser->active);
        }
        const GameSettingsLoad result = loadGameSettings(values);

        QVERIFY(result.loaded);
        QCOMPARE(result.requirement, GameSettingsRequirement::PerformanceLevel5);
        QCOMPARE(fields(values), templatePage(changedPage()));
        const QStringList loadLines = {
            "on_gs_button_clicked()", "on_gs_button_clicked | Couldn't open UserSettings.xml",
            "on_gs_button_clicked | UserSettings.xml cannot be read (" + reason
                + "); it is left as it is and the page shows the template's values"};
        QCOMPARE(folder.logLines(), loadLines);

        // A save cannot read it either; the page then reloads as above.
        values.brightness = "70";
        // Missing thus also stands for a file that exists but cannot be opened, not just for one
        // that is absent.
        QCOMPARE(saveGameSettings(values), GameSettingsSave::Missing);
        const QStringList saveLines = {"on_save_button_clicked()", "on_save_button_clicked | Couldn't open UserSettings.xml"};
        QCOMPARE(folder.logLines(), loadLines + saveLines);
        // The checks below need the original rights back, in particular to change the mode of a
        // file that now belongs to the other user.
        asOtherUser.reset();

        // A new object, because QFileInfo caches what it has read and the earlier one has to keep
        // the state from before the load.
        const QFileInfo after(gameSettingsPath());
        QCOMPARE(after.isFile(), !socket);
        QCOMPARE(after.permissions(), before.permissions());
        QCOMPARE(after.lastModified(), before.lastModified());
        // QDir::System is needed for the socket to be listed at all, and Hidden would bring up a
        // leftover temporary file whose name starts with a dot.
        const QDir::Filters everything = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
        QCOMPARE(QDir(after.absolutePath()).entryList(everything), QStringList{"UserSettings.xml"});
        if (!socket) {
            // Makes the file readable again, as its content can be compared only now. Changing the
            // mode does not alter the bytes.
            QVERIFY(QFile::setPermissions(gameSettingsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(readGameFile(), content);
        }
    }

    // A folder at the file's own path blocks both opening and creating it, for root as well. The
    // load then has nothing to show and must leave the page as it was, unlike the unreadable file
    // above, where the template's values appear.
    void fileThatCannotBeMadeLeavesThePage()
    {
        TestFolder folder;
        QVERIFY(QDir().mkpath(gameSettingsPath()));
        GameSettings values = changedPage();

        QVERIFY(!loadGameSettings(values).loaded);

        QCOMPARE(fields(values), fields(changedPage()));
        QVERIFY(QFileInfo(gameSettingsPath()).isDir());
        QCOMPARE(folder.logLines(), (QStringList{"on_gs_button_clicked()",
                                                 "on_gs_button_clicked | Couldn't open UserSettings.xml",
                                                 "on_gs_button_clicked | failed"}));
    }

    // Pins the output format byte for byte: line feeds instead of CR LF and one blank per level
    // instead of four, with the final line break kept.
    void saveWritesTheDocumentSerialisation()
    {
        TestFolder folder;
        writeGameFile("<Settings>\r\n    <VideoConfig>\r\n        <brightness Type=\"int\">52</brightness>\r\n"
                      "        <size Type=\"int\">0</size>\r\n    </VideoConfig>\r\n</Settings>\r\n");
        // Group read access is added so that the permissions differ from a plain owner-only file;
        // a save that puts a new file in place of the old one must carry them over.
        QFile::setPermissions(gameSettingsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        GameSettings values;
        values.brightness = "60";

        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);

        QCOMPARE(readGameFile(), QByteArray("<Settings>\n <VideoConfig>\n  <brightness Type=\"int\">60</brightness>\n"
                                            "  <size Type=\"int\">0</size>\n </VideoConfig>\n</Settings>\n"));
        // Qt reports the User flags for the rights of the current user, who owns the file here, so
        // they mirror the Owner flags.
        QCOMPARE(QFile::permissions(gameSettingsPath()),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                     | QFileDevice::ReadGroup);
        // Hidden files are included so that a temporary file left by the save would show up.
        QCOMPARE(QDir(QFileInfo(gameSettingsPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"UserSettings.xml"});
        QCOMPARE(folder.logLines(), QStringList{"on_save_button_clicked()"});
    }

    // A settings file kept elsewhere and linked into the prefix stays linked.
    void saveWritesThroughASymlink()
    {
        TestFolder folder;
        const QString target = folder.filePath("kept/UserSettings.xml");
        QVERIFY(QDir().mkpath(folder.filePath("kept")));
        folder.write("kept/UserSettings.xml", settingsFile(leaf("brightness", "52")));
        QVERIFY(QDir().mkpath(QFileInfo(gameSettingsPath()).absolutePath()));
        QVERIFY(QFile::link(target, gameSettingsPath()));
        GameSettings values;
        values.brightness = "64";

        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);

        // Putting a new file at the link's own path would replace the link and leave the kept file
        // with the old value; the save has to write to where the link points.
        QVERIFY(QFileInfo(gameSettingsPath()).isSymLink());
        QCOMPARE(elementText(folder.read("kept/UserSettings.xml"), "brightness"), QString("64"));
    }

    // Mixes things the page has no field for with known elements in unusual forms, then changes
    // three values and checks that the rest survives a load and a save.
    void saveKeepsWhatItDoesNotKnow()
    {
        TestFolder folder;
        // The unusual parts are a comment, escaped characters in text and attribute, an extra
        // attribute on a known element, a known element without text, one with its text in CDATA,
        // and an empty element written with two tags.
        const QByteArray original =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Settings>\n"
            "  <!-- written by the game -->\n"
            "  <Custom Type=\"string\" Flag=\"on\" Note=\"a &amp; b\">Привет &lt;мир&gt;</Custom>\n"
            "  <UI><Language Type=\"string\">RU</Language><Nested><Deep Type=\"xml\" X=\"1\"/></Nested></UI>\n"
            "  <VideoConfig>\n"
            "    <brightness Type=\"int\" Extra=\"kept\">52</brightness>\n"
            "    <screenwidth Type=\"int\"/>\n"
            "    <screenheight Type=\"int\"><![CDATA[768]]></screenheight>\n"
            "    <version Type=\"int\">65545</version>\n"
            "  </VideoConfig>\n"
            "  <_Chat><Empty Type=\"string\"></Empty></_Chat>\n"
            "</Settings>\n";
        writeGameFile(original);
        GameSettings values;
        QVERIFY(loadGameSettings(values).loaded);
        // CDATA counts as ordinary text when a value is read.
        QCOMPARE(values.screenHeight, QString("768"));
        values.brightness = "61";
        values.screenWidth = "1920";
        values.screenHeight = "1080";

        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);

        const QByteArray saved = readGameFile();
        // The declaration stays the first line with its encoding; its quotes turn from double to
        // single.
        QVERIFY(saved.startsWith("<?xml version='1.0' encoding='UTF-8'?>\n<Settings>\n"));
        QVERIFY(saved.contains("<!-- written by the game -->"));
        const QDomDocument after = parsed(saved);
        const QDomElement custom = firstElement(after, "Custom");
        QCOMPARE(custom.text(), QString("Привет <мир>"));
        // Type, Flag and Note: none lost and none added.
        QCOMPARE(custom.attributes().size(), 3);
        QCOMPARE(custom.attribute("Note"), QString("a & b"));
        QCOMPARE(custom.attribute("Flag"), QString("on"));
        QCOMPARE(firstElement(after, "Deep").attribute("X"), QString("1"));
        QCOMPARE(firstElement(after, "Deep").parentNode().toElement().tagName(), QString("Nested"));
        QCOMPARE(firstElement(after, "Language").text(), QString("RU"));
        QCOMPARE(firstElement(after, "brightness").text(), QString("61"));
        QCOMPARE(firstElement(after, "brightness").attribute("Extra"), QString("kept"));
        QCOMPARE(firstElement(after, "screenheight").text(), QString("1080"));
        // The page asked for 1920, yet the file's screenwidth has no text to replace, so the
        // element remains empty and keeps its Type.
        QVERIFY(firstElement(after, "screenwidth").hasAttribute("Type"));
        QVERIFY2(!firstElement(after, "screenwidth").hasChildNodes(), "an element without text is left alone");
        QCOMPARE(firstElement(after, "version").text(), QString("65545"));
        QVERIFY(!firstElement(after, "Empty").isNull());
        // Elements the file lacks are not added.
        QVERIFY(after.elementsByTagName("vsyncon").isEmpty());
        QVERIFY(after.elementsByTagName("AudioOptions").isEmpty());
    }

    // The bytes follow the declaration (or the byte order mark), so a second save writes
    // the same bytes as the first; what the encoding lacks becomes a character reference.
    void saveWritesInTheDeclaredEncoding_data()
    {
        // The markup columns give the file's characters after decoding, before entities are
        // resolved; nameText is what a parser reads from them. The brightness column is typed into
        // the page and need not be a number, because the save writes it as text.
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QString>("declaration");
        QTest::addColumn<bool>("byteOrderMark");
        QTest::addColumn<QString>("nameMarkup");
        QTest::addColumn<QString>("brightness");
        QTest::addColumn<QString>("savedNameMarkup");
        QTest::addColumn<QString>("savedBrightnessMarkup");
        QTest::addColumn<QString>("nameText");
        const QString latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
        QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << latin1 << false << "café" << "60" << "café"
                                    << "60" << "café";
        // The encoding's name must come back in the case it was written in; only the quotes around
        // the declaration's double-quoted values change elsewhere, and here they already match.
        QTest::newRow("name in lower case and single quotes")
            << QByteArray("ISO-8859-1") << "<?xml version='1.0' encoding='iso-8859-1'?>\n" << false << "café" << "60"
            << "café" << "60" << "café";
        QTest::newRow("windows-1251") << QByteArray("windows-1251")
                                      << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" << false << "Привет"
                                      << "Яркость" << "Привет" << "Яркость" << "Привет";
        QTest::newRow("UTF-8 declared") << QByteArray("UTF-8") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        << false << "Привет café 😀" << "60" << "Привет café 😀" << "60"
                                        << "Привет café 😀";
        QTest::newRow("no declaration is UTF-8") << QByteArray("UTF-8") << "" << false << "Привет" << "60"
                                                 << "Привет" << "60" << "Привет";
        QTest::newRow("UTF-8 with a byte order mark") << QByteArray("UTF-8") << "" << true << "Привет" << "60"
                                                      << "Привет" << "60" << "Привет";
        // UTF-16 in the declaration does not say which byte comes first, so the mark has to be
        // written again for the file to remain readable.
        QTest::newRow("UTF-16 with a byte order mark")
            << QByteArray("UTF-16LE") << "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" << true << "Привет 😀"
            << "60" << "Привет 😀" << "60" << "Привет 😀";
        // U+0416 has no code in ISO-8859-1. Parsing turns the reference into the letter, and the
        // save must turn the letter back into a reference.
        QTest::newRow("reference outside ISO-8859-1") << QByteArray("ISO-8859-1") << latin1 << false
                                                      << "&#x416;" << "60" << "&#x416;" << "60" << "Ж";
        // This character takes two UTF-16 units in a QString, and it must come out as one
        // reference to the full code point, not one for each half. The hexadecimal digits are
        // written in lower case.
        QTest::newRow("reference above U+FFFF") << QByteArray("ISO-8859-1") << latin1 << false << "&#x1F600;"
                                                << "60" << "&#x1f600;" << "60" << "😀";
        // References are made per character: the 5 fits the encoding and stays, while the two
        // after it become &#x416; and &#x1f600;.
        QTest::newRow("typed text outside ISO-8859-1") << QByteArray("ISO-8859-1") << latin1 << false << "a"
                                                       << "5Ж😀" << "a" << "5&#x416;&#x1f600;" << "a";
        QTest::newRow("typed text outside windows-1251")
            << QByteArray("windows-1251") << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" << false << "a"
            << "é" << "a" << "&#xe9;" << "a";
    }
    // Makes the file in the row's encoding, loads and saves it, decodes the bytes with the same
    // codec to inspect them, and finally loads and saves again to show that the output no longer
    // changes.
    void saveWritesInTheDeclaredEncoding()
    {
        QFETCH(QByteArray, codec);
        QFETCH(QString, declaration);
        QFETCH(bool, byteOrderMark);
        QFETCH(QString, nameMarkup);
        QFETCH(QString, brightness);
        QFETCH(QString, savedNameMarkup);
        QFETCH(QString, savedBrightnessMarkup);
        QFETCH(QString, nameText);
        TestFolder folder;
        writeGameFile(encodedSettingsFile(codec, declaration, byteOrderMark, nameMarkup));
        GameSettings values;
        QVERIFY(loadGameSettings(values).loaded);
        QCOMPARE(values.brightness, QString("52"));
        values.brightness = brightness;

        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);

        const QByteArray saved = readGameFile();
        QTextCodec *textCodec = QTextCodec::codecForName(codec);
        // IgnoreHeader keeps a byte order mark in the decoded text as an ordinary first character,
        // so its presence can be compared; by default the decoder would swallow it.
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QString text = textCodec->toUnicode(saved.constData(), saved.size(), &state);
        // Bytes that are not valid in the expected encoding would be counted here.
        QCOMPARE(state.invalidChars, 0);
        QCOMPARE(text.startsWith(QChar(QChar::ByteOrderMark)), byteOrderMark);
        // Takes the name from between either kind of quote, in its original case. Without a
        // declaration the capture is empty, and none is expected in the output either.
        const QString encoding = QRegularExpression("encoding=[\"']([^\"']*)").match(declaration).captured(1);
        const QString expectedDeclaration =
            declaration.isEmpty() ? QString() : "<?xml version='1.0' encoding='" + encoding + "'?>\n";
        // The mark is one character of the decoded text, so the comparison starts at 1 when there
        // is one. The root has to follow the declaration directly.
        QVERIFY2(text.mid(byteOrderMark ? 1 : 0).startsWith(expectedDeclaration + "<Settings>\n"), qPrintable(text));
        QVERIFY2(text.contains("<Name Type=\"string\">" + savedNameMarkup + "</Name>"), qPrintable(text));
        QVERIFY2(text.contains("<brightness Type=\"int\">" + savedBrightnessMarkup + "</brightness>"),
                 qPrintable(text));
        // Given the raw bytes rather than the decoded text, so the file's own declaration or mark
        // has to lead to the right characters.
        QCOMPARE(streamText(saved, "Name"), nameText);
        // The letter é is the byte E9 in ISO-8859-1 but C3 A9 in UTF-8, so a C3 gives away text
        // saved in the wrong encoding.
        if (codec == "ISO-8859-1")
            QVERIFY2(!saved.contains("\xc3"), "no UTF-8 under a declaration of ISO-8859-1");

        // The typed value must read back exactly, including characters that were stored as
        // references.
        QVERIFY(loadGameSettings(values).loaded);
        QCOMPARE(values.brightness, brightness);
        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);
        QCOMPARE(readGameFile(), saved);
    }

    // Indentation between elements follows the serialisation; text, even of blanks alone, stays.
    void saveKeepsTextItDoesNotChange_data()
    {
        // Each row is an element placed in VideoConfig whose inner text includes blanks, line
        // breaks or pieces between elements that reindenting would alter.
        QTest::addColumn<QByteArray>("markup");
        QTest::newRow("blanks alone") << QByteArray("<Name Type=\"string\">   </Name>");
        QTest::newRow("tab and line break alone") << QByteArray("<Name Type=\"string\">\t\n</Name>");
        QTest::newRow("mixed content") << QByteArray("<Note Type=\"string\">a <b>bold</b> <i>it</i>c</Note>");
        // Here the first child is an element and the text comes later, so looking at the first
        // child alone would not reveal that this is mixed content.
        QTest::newRow("mixed content opening with an element")
            << QByteArray("<Note Type=\"string\"><b>x</b> tail<i/></Note>");
        QTest::newRow("mixed content with a comment")
            << QByteArray("<Note Type=\"string\">one<!-- two -->three</Note>");
        QTest::newRow("mixed content over lines") << QByteArray("<Note Type=\"string\">\n    line <b>x</b>\n  </Note>");
        QTest::newRow("CDATA of blanks") << QByteArray("<Note Type=\"string\"><![CDATA[  ]]></Note>");
    }
    void saveKeepsTextItDoesNotChange()
    {
        QFETCH(QByteArray, markup);
        TestFolder folder;
        // The markup stands among indented settings, so the same save has to reindent around it
        // while leaving its inside alone.
        writeGameFile(settingsFile("        " + markup + "\r\n" + leaf("brightness", "52")));
        GameSettings values;
        QVERIFY(loadGameSettings(values).loaded);
        values.brightness = "60";

        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);

        const QByteArray saved = readGameFile();
        QByteArray expected = markup;
        expected.replace("\r\n", "\n");
        // Only the surroundings follow the new layout: the element moves to two blanks at level
        // two, and from its opening to its closing tag it must match the row.
        QVERIFY2(saved.contains("\n <VideoConfig>\n  " + expected + "\n  <brightness Type=\"int\">60</brightness>\n"),
                 saved.constData());
        // A second save must not add or strip blanks either.
        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);
        QCOMPARE(readGameFile(), saved);
    }

    // A character XML cannot carry would make a file that neither the game nor the next
    // save can read.
    void saveWritesNothingThatReadsBackDifferently_data()
    {
        // XML 1.0 admits none of these three, not even as a character reference, so the way out
        // used for letters an encoding lacks is not open here.
        QTest::addColumn<QString>("brightness");
        QTest::newRow("control character") << QString("5\x01");
        QTest::newRow("unpaired surrogate") << QString(QChar(0xd800));
        QTest::newRow("noncharacter U+FFFF") << QString(QChar(0xffff));
    }
    // The refusal must come before the old file is replaced, and it is reported as NotWritten
    // because the file itself parses well; the value is at fault.
    void saveWritesNothingThatReadsBackDifferently()
    {
        QFETCH(QString, brightness);
        TestFolder folder;
        const QByteArray content = settingsFile(leaf("brightness", "52"));
        writeGameFile(content);
        GameSettings values;
        values.brightness = brightness;

        QCOMPARE(saveGameSettings(values), GameSettingsSave::NotWritten);

        QCOMPARE(readGameFile(), content);
        QCOMPARE(folder.logLines(), (QStringList{"on_save_button_clicked()",
                                                 "on_save_button_clicked | The values cannot be written so that the "
                                                 "file reads back the same; UserSettings.xml is left as it is"}));
    }

    // Besides broken XML, the rows hold documents the save turns down because it could not
    // reproduce them. In the entity row the brightness is a reference to b, and writing back its
    // text 52 would lose that reference.
    void unparsableFileIsNotTouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut off") << settingsFile(leaf("brightness", "52")).left(120);
        QTest::newRow("mismatched tags") << QByteArray("<Settings><VideoConfig></Settings></VideoConfig>");
        // "\x01b" would be one escape; the literal's own size counts its inner NUL.
        QTest::newRow("not xml") << QByteArrayLiteral("\x00\x01" "binary\xff");
        QTest::newRow("empty") << QByteArray();
        // Its entities could not be written back as they stand.
        QTest::newRow("document type declaration")
            << QByteArray("<!DOCTYPE Settings [<!ENTITY b \"52\">]>\n<Settings><VideoConfig><brightness "
                          "Type=\"int\">&b;</brightness></VideoConfig></Settings>\n");
        QTest::newRow("undeclared entity") << QByteArray("<Settings><Name>&b;</Name></Settings>");
    }
    // The page's 99 occurs in none of the rows, so the unchanged bytes show that nothing of the
    // page was written.
    void unparsableFileIsNotTouched()
    {
        QFETCH(QByteArray, content);
        TestFolder folder;
        writeGameFile(content);
        GameSettings values;
        values.brightness = "99";

        QCOMPARE(saveGameSettings(values), GameSettingsSave::Unparsable);

        QCOMPARE(readGameFile(), content);
        QCOMPARE(folder.logLines(),
                 (QStringList{"on_save_button_clicked()", "on_save_button_clicked | Cannot parse the content"}));
    }

    // Far deeper than the game's own file, such nesting would overflow the stack of the
    // document's walks; reading it ends there, as at an XML error.
    void deepNestingIsRefusedAsUnparsable_data()
    {
        // With limit - 3 nested levels the file is still read and with limit - 2 it is not, so the
        // elements around the nesting take up three levels of the allowance. Changing
        // nestedSettingsFile() may shift these numbers.
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("readable");
        QTest::newRow("at the limit") << gameSettingsNestingLimit - 3 << true;
        QTest::newRow("one level beyond") << gameSettingsNestingLimit - 2 << false;
        QTest::newRow("60,000 levels") << 60000 << false;
    }
    // The load succeeds in each row, as it keeps what it read before it stopped; the save needs
    // the complete document and refuses if it cannot have it.
    void deepNestingIsRefusedAsUnparsable()
    {
        QFETCH(int, levels);
        QFETCH(bool, readable);
        TestFolder folder;
        const QByteArray content = nestedSettingsFile(levels);
        writeGameFile(content);
        GameSettings values;
        QVERIFY(loadGameSettings(values).loaded);
        QCOMPARE(values.brightness, QString("52"));
        // This value is reached only by reading through the nesting, while brightness arrives in
        // both cases. An empty width therefore marks the place where reading ended.
        QCOMPARE(values.screenWidth, readable ? QString("800") : QString());
        values.brightness = "61";
        values.screenWidth = "1024";

        const GameSettingsSave result = saveGameSettings(values);

        if (readable) {
            QCOMPARE(result, GameSettingsSave::Saved);
            const QByteArray saved = readGameFile();
            QCOMPARE(elementText(saved, "brightness"), QString("61"));
            QCOMPARE(elementText(saved, "screenwidth"), QString("1024"));
            // Closing tags begin with </ and are not counted, so the number of opening tags equals
            // the number of levels and none went missing.
            QCOMPARE(saved.count("<n"), levels);
            return;
        }
        QCOMPARE(result, GameSettingsSave::Unparsable);
        QCOMPARE(readGameFile(), content);
        // The first two lines belong to the load above; the save's own lines start at the third.
        QCOMPARE(folder.logLines().mid(2),
                 (QStringList{"on_save_button_clicked()", "on_save_button_clicked | Cannot parse the content"}));
    }

    // The game or a tool may keep a note or an instruction beside the root element.
    void saveKeepsWhatStandsOutsideTheRoot_data()
    {
        QTest::addColumn<QByteArray>("declaration");
        QTest::addColumn<QByteArray>("savedDeclaration");
        QTest::newRow("with a declaration") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")
                                            << QByteArray("<?xml version='1.0' encoding='UTF-8'?>\n");
        QTest::newRow("without one") << QByteArray() << QByteArray();
    }
    // Comments and instructions stand on both sides of the root, so their order relative to it is
    // checked too. Without a declaration the file opens with the comment, and the save must not
    // put a declaration in front.
    void saveKeepsWhatStandsOutsideTheRoot()
    {
        QFETCH(QByteArray, declaration);
        QFETCH(QByteArray, savedDeclaration);
        TestFolder folder;
        writeGameFile(declaration
                      + "<!-- before the root -->\r\n<?tool first?>\r\n<Settings>\r\n    <VideoConfig>\r\n"
                        "        <brightness Type=\"int\">52</brightness>\r\n    </VideoConfig>\r\n"
                        "</Settings>\r\n<!-- after the root -->\r\n<?tool last?>\r\n");
        GameSettings values;
        values.brightness = "60";

        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);

        // Each outside item keeps a line of its own, now ended by a line feed.
        QCOMPARE(readGameFile(), savedDeclaration
                                     + "<!-- before the root -->\n<?tool first?>\n<Settings>\n <VideoConfig>\n"
                                       "  <brightness Type=\"int\">60</brightness>\n </VideoConfig>\n"
                                       "</Settings>\n<!-- after the root -->\n<?tool last?>\n");
    }

    // Unlike a load, a save does not create the file from the template; it reports Missing and
    // leaves the disk as it was.
    void saveWithoutAFileAsksForAReload()
    {
        TestFolder folder;
        QCOMPARE(saveGameSettings(GameSettings()), GameSettingsSave::Missing);
        QVERIFY(!QFileInfo::exists(gameSettingsPath()));
        QCOMPARE(folder.logLines(),
                 (QStringList{"on_save_button_clicked()", "on_save_button_clicked | Couldn't open UserSettings.xml"}));
    }

    // Lets the write break off partway: the template is larger than 10000 bytes and the limit is
    // 1024.
    void failedWriteKeepsTheOldFile()
    {
        TestFolder folder;
        writeGameFile(templateContent());
        GameSettings values;
        QVERIFY(loadGameSettings(values).loaded);
        // Drops the load's log so that the line count below concerns the save alone; the name is
        // relative to the current folder.
        QFile::remove("LOG.txt");
        values.brightness = "80";

        // Declared outside the block so that the limit is lifted before the checks run and write
        // their own output.
        GameSettingsSave result;
        {
            FileSizeLimit limit(1024);
            result = saveGameSettings(values);
        }

        QCOMPARE(result, GameSettingsSave::NotWritten);
        QCOMPARE(readGameFile(), templateContent());
        // The partly written copy must be gone as well.
        QCOMPARE(QDir(QFileInfo(gameSettingsPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"UserSettings.xml"});
        const QStringList lines = folder.logLines();
        QCOMPARE(lines.mid(0, 2), (QStringList{"on_save_button_clicked()",
                                               "on_save_button_clicked | Basically, now we lost content of a file"}));
        QCOMPARE(lines.size(), 3);
        // The text between the two ends is the system's own error message, so just the fixed parts
        // are compared.
        QVERIFY2(lines[2].startsWith("on_save_button_clicked | UserSettings.xml cannot be saved (writing failed: ")
                     && lines[2].endsWith("); it keeps its previous content"),
                 qPrintable(lines[2]));
    }

    // The file's own small disk, full: the old file stays byte for byte and the log says why.
    void fullDiskKeepsTheOldFile()
    {
        TestFolder folder;
        // The order of the next steps matters: the folder must exist to be mounted on, and the
        // settings file is written after mounting, since a mount hides what the folder held
        // before.
        const QString settingsFolder = QFileInfo(gameSettingsPath()).absolutePath();
        QVERIFY(QDir().mkpath(settingsFolder));
        // Declared after the folder and so destroyed before it. 256 KiB leaves room for the
        // template, with the rest to be taken up by the filler.
        const DiskOfItsOwn disk(settingsFolder, 256 * 1024);
        if (!disk.mounted)
            QSKIP("a file system of its own needs the right to mount one");
        writeGameFile(templateContent());
        // Done after the settings file is in place, so that the file itself fits and the copy made
        // by the save does not.
        fillTheDisk(settingsFolder);
        GameSettings values;
        QVERIFY(loadGameSettings(values).loaded);
        values.brightness = "80";
        // Receives the reason without the log's wording around it; the same text appears in the
        // brackets of the last log line.
        QString error;

        QCOMPARE(saveGameSettings(values, &error), GameSettingsSave::NotWritten);

        QCOMPARE(error, QString("writing failed: No space left on device"));
        QCOMPARE(readGameFile(), templateContent());
        // QDir sorts by name without regard to case by default, so filler comes before
        // UserSettings.xml. A leftover temporary file would be a third entry.
        QCOMPARE(QDir(settingsFolder).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"filler", "UserSettings.xml"}));
        QCOMPARE(folder.logLines().mid(2),
                 (QStringList{"on_save_button_clicked()",
                              "on_save_button_clicked | Basically, now we lost content of a file",
                              "on_save_button_clicked | UserSettings.xml cannot be saved (writing failed: No space left "
                              "on device); it keeps its previous content"}));
    }

    // An @ stands for the test folder's path, which does not exist yet when the rows are made. The
    // separate bool columns distinguish a variable that is unset from one set to an empty value.
    void fileLiesInTheWinePrefix_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<bool>("prefixSet");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("userSet");
        QTest::addColumn<QByteArray>("logname");
        QTest::addColumn<QString>("expectedPrefix");
        QTest::addColumn<QString>("expectedUser");
        // The last resort when neither USER nor LOGNAME is set is the name of the account the
        // process runs under; the row asks the system for it, so it holds on each machine.
        const passwd *entry = ::getpwuid(::getuid());
        const QString account = entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
        // LOGNAME is set to another name here to show that USER takes precedence.
        QTest::newRow("WINEPREFIX") << QByteArray("@/games/prefix") << true << QByteArray("racer") << true
                                    << QByteArray("other") << "@/games/prefix" << "racer";
        QTest::newRow("WINEPREFIX with a trailing slash") << QByteArray("@/games/prefix/") << true
                                                          << QByteArray("racer") << true << QByteArray()
                                                          << "@/games/prefix" << "racer";
        QTest::newRow("no WINEPREFIX") << QByteArray() << false << QByteArray("racer") << true << QByteArray()
                                       << "@/.wine" << "racer";
        // An empty WINEPREFIX counts as none, so the result equals that of the row before.
        QTest::newRow("empty WINEPREFIX") << QByteArray() << true << QByteArray("racer") << true << QByteArray()
                                          << "@/.wine" << "racer";
        QTest::newRow("LOGNAME without USER") << QByteArray("@/p") << true << QByteArray() << false
                                              << QByteArray("pilot") << "@/p" << "pilot";
        QTest::newRow("account name") << QByteArray("@/p") << true << QByteArray() << false << QByteArray()
                                      << "@/p" << account;
    }
    void fileLiesInTheWinePrefix()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(bool, prefixSet);
        QFETCH(QByteArray, user);
        QFETCH(bool, userSet);
        QFETCH(QByteArray, logname);
        QFETCH(QString, expectedPrefix);
        QFETCH(QString, expectedUser);
        TestFolder folder;
        // Environment variables hold bytes, so the path is converted with the encoding used for
        // file names.
        const QByteArray root = QFile::encodeName(folder.path());
        // Replaces @ in the fetched copy: with the folder /tmp/x, the prefix @/games/prefix
        // becomes /tmp/x/games/prefix. These objects come after the folder and so are destroyed
        // before it.
        ScopedVariable winePrefix("WINEPREFIX", prefix.replace("@", root), prefixSet);
        ScopedVariable userName("USER", user, userSet);
        // An empty name in the row means that LOGNAME is unset.
        ScopedVariable logName("LOGNAME", logname, !logname.isEmpty());

        QCOMPARE(gameSettingsPath(), expectedPrefix.replace("@", folder.path()) + "/drive_c/users/" + expectedUser
                                         + "/AppData/Roaming/Need for Speed World/Settings/UserSettings.xml");

        // The prefix does not exist in any row, so this also shows that the load creates the
        // folders for each form of the path.
        GameSettings values;
        QVERIFY(loadGameSettings(values).loaded);
        QVERIFY(QFileInfo(gameSettingsPath()).isFile());
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in a source file rather than in a header.
QTEST_GUILESS_MAIN(TestGameSettingsFile)
#include "test_gamesettingsfile.moc"
