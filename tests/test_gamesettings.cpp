#include "gamesettingsfile.h"
#include "gamesettingspath.h"
#include "testfolder.h"

#include <QDir>
#include <QDomDocument>
#include <QtTest>

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Fields = QMap<QString, QString>;

const QVector<QPair<QString, bool GameSettings::*>> checkFields = {
    {"screenWindowed", &GameSettings::screenWindowed}, {"disableAero", &GameSettings::disableAero},
    {"vsync", &GameSettings::vsync}, {"visualTreatment", &GameSettings::visualTreatment},
    {"bloomEffect", &GameSettings::bloomEffect}, {"exhaust", &GameSettings::exhaust},
    {"motionBlur", &GameSettings::motionBlur},
};
const QVector<QPair<QString, int GameSettings::*>> numberFields = {
    {"language", &GameSettings::language}, {"audioMode", &GameSettings::audioMode},
    {"performanceLevel", &GameSettings::performanceLevel}, {"globalDetailLevel", &GameSettings::globalDetailLevel},
    {"baseTextureFilter", &GameSettings::baseTextureFilter}, {"roadTextureFilter", &GameSettings::roadTextureFilter},
    {"shaderDetail", &GameSettings::shaderDetail}, {"fsaa", &GameSettings::fsaa},
    {"carDetail", &GameSettings::carDetail}, {"shadowDetail", &GameSettings::shadowDetail},
    {"carReflections", &GameSettings::carReflections}, {"roadReflections", &GameSettings::roadReflections},
    {"anisotropyWorld", &GameSettings::anisotropyWorld}, {"anisotropyRoad", &GameSettings::anisotropyRoad},
};
const QVector<QPair<QString, QString GameSettings::*>> textFields = {
    {"screenRefresh", &GameSettings::screenRefresh}, {"screenHeight", &GameSettings::screenHeight},
    {"screenWidth", &GameSettings::screenWidth}, {"brightness", &GameSettings::brightness},
    {"pixelAspectRatioOverride", &GameSettings::pixelAspectRatioOverride},
};

// Every value as text, so a whole page compares at once and a failure names the field.
Fields fields(const GameSettings &values)
{
    Fields result;
    for (const auto &[name, field] : checkFields)
        result.insert(name, values.*field ? "true" : "false");
    for (const auto &[name, field] : numberFields)
        result.insert(name, QString::number(values.*field));
    for (const auto &[name, field] : textFields)
        result.insert(name, values.*field);
    return result;
}

void setField(GameSettings &values, const QString &name, const QString &value)
{
    for (const auto &[known, field] : checkFields)
        if (known == name)
            values.*field = value == "true";
    for (const auto &[known, field] : numberFields)
        if (known == name)
            values.*field = value.toInt();
    for (const auto &[known, field] : textFields)
        if (known == name)
            values.*field = value;
}

// A page on which every value differs from a fresh one, to see what a load leaves alone.
GameSettings changedPage()
{
    GameSettings values;
    for (const auto &[name, field] : checkFields)
        values.*field = true;
    for (const auto &[name, field] : numberFields)
        values.*field = 1;
    for (const auto &[name, field] : textFields)
        values.*field = "sentinel";
    return values;
}

Fields with(Fields values, const Fields &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

QByteArray templateContent()
{
    QFile file(gameSettingsTemplatePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeGameFile(const QByteArray &content)
{
    const QString path = gameSettingsPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

QByteArray readGameFile()
{
    QFile file(gameSettingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QDomElement firstElement(const QDomDocument &document, const QString &name)
{
    return document.elementsByTagName(name).item(0).toElement();
}

QDomDocument parsed(const QByteArray &content)
{
    QDomDocument document;
    document.setContent(content);
    return document;
}

QString elementText(const QByteArray &content, const QString &name)
{
    return firstElement(parsed(content), name).text();
}

// A small settings file: Language and AudioOptions in UI, the rest in VideoConfig.
QByteArray settingsFile(const QByteArray &videoConfig, const QByteArray &language = "EN",
                        const QByteArray &audioModeAttribute = "1")
{
    return "<Settings>\r\n    <UI>\r\n        <Audio>\r\n            <AudioOptions Type=\"xml\" AudioMode=\""
           + audioModeAttribute + "\"/>\r\n        </Audio>\r\n        <Language Type=\"string\">" + language
           + "</Language>\r\n    </UI>\r\n    <VideoConfig>\r\n" + videoConfig + "    </VideoConfig>\r\n</Settings>\r\n";
}

QByteArray leaf(const QString &name, const QString &text)
{
    return "        <" + name.toUtf8() + " Type=\"int\">" + text.toUtf8() + "</" + name.toUtf8() + ">\r\n";
}

// The detailed elements with a file text, the page value it loads as, a changed page
// value and the text that value saves as.
struct DetailedRow
{
    QString element, fileText, field, changedTo, saved;
};
const QVector<DetailedRow> detailedRows = {
    {"visualtreatment", "1", "visualTreatment", "false", "0"},
    {"globaldetaillevel", "3", "globalDetailLevel", "1", "1"},
    {"basetexturefilter", "1", "baseTextureFilter", "2", "2"},
    {"roadtexturefilter", "2", "roadTextureFilter", "0", "0"},
    {"shaderdetail", "4", "shaderDetail", "1", "1"},
    {"fsaalevel", "2", "fsaa", "3", "4"},
    {"carlodlevel", "1", "carDetail", "0", "0"},
    {"shadowdetail", "2", "shadowDetail", "0", "0"},
    {"overbrightenable", "1", "bloomEffect", "false", "0"},
    {"particlesystemenable", "0", "exhaust", "true", "1"},
    {"carenvironmentmapenable", "4", "carReflections", "2", "2"},
    {"roadreflectionenable", "1", "roadReflections", "2", "2"},
    {"motionblurenable", "0", "motionBlur", "true", "1"},
    {"basetexturemaxani", "16", "anisotropyWorld", "2", "4"},
    {"roadtexturemaxani", "8", "anisotropyRoad", "0", "0"},
};

QByteArray detailedElements()
{
    QByteArray body;
    for (const DetailedRow &row : detailedRows)
        body += leaf(row.element, row.fileText);
    return body;
}

const QStringList loadLines = {"on_gs_button_clicked()", "on_gs_button_clicked | close UserSettings.xml"};
const QStringList repairLines = {"on_gs_button_clicked()", "on_gs_button_clicked | Couldn't open UserSettings.xml",
                                 "on_gs_button_clicked | fixed", "on_gs_button_clicked | close UserSettings.xml"};

// Sets or unsets an environment variable until the end of the scope.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value, bool set = true)
        : name(name), wasSet(qEnvironmentVariableIsSet(name)), previous(qgetenv(name))
    {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (wasSet)
            qputenv(name, previous);
        else
            qunsetenv(name);
    }

private:
    const char *name;
    bool wasSet;
    QByteArray previous;
};

// Writes beyond this size fail, as on a full disk; for root too.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        ::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous;
    sighandler_t previousHandler;
};

} // namespace

Q_DECLARE_METATYPE(GameSettingsRequirement)

class TestGameSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void templateIsACompleteSettingsDocument()
    {
        const QByteArray content = templateContent();
        QVERIFY(content.size() > 10000);
        QVERIFY(!content.contains("<?xml"));
        QVERIFY(content.endsWith("\r\n"));
        QCOMPARE(content.count("\r\n"), content.count('\n'));
        QCOMPARE(content.count('\r'), content.count('\n'));
        int depth = 0;
        const QList<QByteArray> lines = content.split('\n');
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const QByteArray line = lines[i].chopped(1);
            const QByteArray tag = line.trimmed();
            if (tag.startsWith("</"))
                --depth;
            QVERIFY2(line == QByteArray(4 * depth, ' ') + tag, line.constData());
            if (!tag.startsWith("</") && !tag.endsWith("/>") && !tag.contains("</"))
                ++depth;
        }
        QCOMPARE(depth, 0);

        QDomDocument document;
        QVERIFY(document.setContent(content));
        const QDomElement root = document.documentElement();
        QCOMPARE(root.tagName(), QString("Settings"));
        QStringList sections;
        for (QDomElement section = root.firstChildElement(); !section.isNull(); section = section.nextSiblingElement())
            sections << section.tagName();
        QCOMPARE(sections, (QStringList{"Debug", "Gadgets", "MapConfig", "PersistentValue", "Physics", "ScreenFlow",
                                        "Tooltip", "Tutorial", "UI", "VideoConfig", "_Chat"}));
        const QStringList types = {"int", "float", "bool", "string", "xml"};
        const QDomNodeList all = document.elementsByTagName("*");
        for (int i = 0; i < all.size(); ++i) {
            const QDomElement element = all.item(i).toElement();
            if (element.firstChildElement().isNull())
                QVERIFY2(types.contains(element.attribute("Type")), qPrintable(element.tagName()));
        }
        for (const DetailedRow &row : detailedRows)
            QVERIFY2(document.elementsByTagName(row.element).isEmpty(), qPrintable(row.element));
    }

    void templateValues_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::newRow("Language") << "UI/Language" << "EN" << "string";
        const QList<QPair<QString, QString>> video = {
            {"audiomode", "1"}, {"audioquality", "0"}, {"brightness", "52"}, {"enableaero", "0"},
            {"firsttime", "0"}, {"forcesm1x", "false"}, {"performancelevel", "2"},
            {"pixelaspectratiooverride", "0"}, {"screenheight", "768"}, {"screenleft", "2147483647"},
            {"screenrefresh", "60"}, {"screentop", "2147483647"}, {"screenwidth", "1024"},
            {"screenwindowed", "0"}, {"size", "0"}, {"version", "65545"}, {"vsyncon", "1"},
        };
        for (const auto &[name, text] : video) {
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
        QCOMPARE(document.elementsByTagName(steps[1]).size(), 1);
        if (steps[0] == "VideoConfig")
            QCOMPARE(section.childNodes().size(), 17);
    }

    void templateAudioOptions()
    {
        const QDomDocument document = parsed(templateContent());
        const QDomElement options =
            document.documentElement().firstChildElement("UI").firstChildElement("Audio").firstChildElement("AudioOptions");
        QCOMPARE(options.attribute("AudioMode"), QString("1"));
        QCOMPARE(document.elementsByTagName("AudioOptions").size(), 1);
    }

    void firstUseMakesTheFileFromTheTemplate()
    {
        TestFolder folder;
        const QString path = gameSettingsPath();
        QVERIFY(path.startsWith(folder.path() + "/wineprefix/drive_c/users/"));
        QVERIFY(!QFileInfo::exists(folder.filePath("wineprefix")));

        GameSettings values;
        const GameSettingsLoad result = loadGameSettings(values);

        QVERIFY(result.loaded);
        QVERIFY(QFileInfo(QFileInfo(path).absolutePath()).isDir());
        QCOMPARE(readGameFile(), templateContent());
        QVERIFY(QFile::permissions(path) & QFileDevice::WriteOwner);
        QVERIFY(QFile::permissions(path) & QFileDevice::ReadOwner);
        QCOMPARE(fields(values), with(fields(GameSettings()),
                                      {{"language", "0"}, {"screenWindowed", "false"}, {"vsync", "true"},
                                       {"disableAero", "true"}, {"screenRefresh", "60"}, {"screenWidth", "1024"},
                                       {"screenHeight", "768"}, {"brightness", "52"},
                                       {"pixelAspectRatioOverride", "0"}, {"audioMode", "0"},
                                       {"performanceLevel", "2"}}));
        QCOMPARE(result.requirement, GameSettingsRequirement::PerformanceLevel5);
        QCOMPARE(QString(gameSettingsRequirementKey(result.requirement)), QString("Requirement: Perfomance level 5"));
        QCOMPARE(folder.logLines(), repairLines);

        // The copy of the read-only resource can be saved over.
        values.brightness = "60";
        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);
        QCOMPARE(elementText(readGameFile(), "brightness"), QString("60"));
    }

    void unusableFileIsReplacedByTheTemplate_data()
    {
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("empty file") << false;
        QTest::newRow("unreadable file") << true;
    }
    void unusableFileIsReplacedByTheTemplate()
    {
        QFETCH(bool, unreadable);
        if (unreadable && ::geteuid() == 0)
            QSKIP("root reads every file");
        TestFolder folder;
        writeGameFile(unreadable ? settingsFile(leaf("brightness", "10")) : QByteArray());
        if (unreadable)
            QFile::setPermissions(gameSettingsPath(), QFileDevice::WriteOwner);

        GameSettings values;
        QVERIFY(loadGameSettings(values).loaded);
        QCOMPARE(readGameFile(), templateContent());
        QCOMPARE(values.brightness, QString("52"));
        QCOMPARE(folder.logLines(), repairLines);
    }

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

    // Each element is loaded onto two different pages, then saved with a changed value.
    void mappingLoadsAndSaves_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("fileText");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("changedTo");
        QTest::addColumn<QString>("saved");
        const QList<QStringList> rows = {
            {"Language", "EN", "language", "0", "1", "RU"},
            {"Language", "RU", "language", "1", "0", "EN"},
            {"Language", "DE", "language", "-1", "-1", "DE"},
            {"Language", "en", "language", "-1", "-1", "en"},
            {"screenwindowed", "0", "screenWindowed", "false", "true", "1"},
            {"screenwindowed", "1", "screenWindowed", "true", "false", "0"},
            {"screenwindowed", "2", "screenWindowed", "true", "true", "1"},
            {"screenwindowed", "yes", "screenWindowed", "false", "false", "0"},
            {"enableaero", "1", "disableAero", "false", "true", "0"},
            {"enableaero", "0", "disableAero", "true", "false", "1"},
            {"enableaero", "on", "disableAero", "true", "true", "0"},
            {"vsyncon", "1", "vsync", "true", "false", "0"},
            {"vsyncon", "0", "vsync", "false", "true", "1"},
            {"screenrefresh", "60", "screenRefresh", "60", "144", "144"},
            {"screenrefresh", " 75 Hz", "screenRefresh", " 75 Hz", "120", "120"},
            {"screenheight", "768", "screenHeight", "768", "1080", "1080"},
            {"screenwidth", "1024", "screenWidth", "1024", "1920", "1920"},
            {"brightness", "52", "brightness", "52", "70", "70"},
            {"brightness", "52", "brightness", "52", "<&>", "<&>"},
            {"pixelaspectratiooverride", "0", "pixelAspectRatioOverride", "0", "1.25", "1.25"},
            {"audiomode", "1", "audioMode", "0", "1", "2"},
            {"audiomode", "2", "audioMode", "1", "0", "1"},
            {"audiomode", "02", "audioMode", "1", "1", "2"},
            {"audiomode", "3", "audioMode", "-1", "-1", "3"},
            {"audiomode", "0", "audioMode", "-1", "-1", "0"},
            {"audiomode", "stereo", "audioMode", "-1", "-1", "stereo"},
            {"performancelevel", "2", "performanceLevel", "2", "4", "4"},
            {"performancelevel", "9", "performanceLevel", "5", "5", "5"},
            {"performancelevel", "-1", "performanceLevel", "0", "0", "0"},
            {"performancelevel", "high", "performanceLevel", "0", "3", "3"},
            {"visualtreatment", "1", "visualTreatment", "true", "false", "0"},
            {"visualtreatment", "0", "visualTreatment", "false", "true", "1"},
            {"globaldetaillevel", "3", "globalDetailLevel", "3", "4", "4"},
            {"globaldetaillevel", "7", "globalDetailLevel", "4", "0", "0"},
            {"basetexturefilter", "1", "baseTextureFilter", "1", "2", "2"},
            {"basetexturefilter", "5", "baseTextureFilter", "2", "0", "0"},
            {"roadtexturefilter", "2", "roadTextureFilter", "2", "0", "0"},
            {"roadtexturefilter", "-4", "roadTextureFilter", "0", "1", "1"},
            {"shaderdetail", "4", "shaderDetail", "3", "3", "4"},
            {"shaderdetail", "3", "shaderDetail", "3", "3", "4"},
            {"shaderdetail", "2", "shaderDetail", "2", "1", "1"},
            {"shaderdetail", "9", "shaderDetail", "3", "0", "0"},
            {"shaderdetail", "1", "shaderDetail", "1", "3", "4"},
            {"fsaalevel", "4", "fsaa", "3", "2", "2"},
            {"fsaalevel", "3", "fsaa", "3", "3", "4"},
            {"fsaalevel", "0", "fsaa", "0", "3", "4"},
            {"carlodlevel", "0", "carDetail", "0", "1", "1"},
            {"carlodlevel", "1", "carDetail", "1", "0", "0"},
            {"carlodlevel", "2", "carDetail", "-1", "-1", "2"},
            {"shadowdetail", "2", "shadowDetail", "2", "1", "1"},
            {"shadowdetail", "3", "shadowDetail", "2", "2", "2"},
            {"overbrightenable", "1", "bloomEffect", "true", "false", "0"},
            {"overbrightenable", "0", "bloomEffect", "false", "true", "1"},
            {"particlesystemenable", "1", "exhaust", "true", "false", "0"},
            {"particlesystemenable", "0", "exhaust", "false", "true", "1"},
            {"carenvironmentmapenable", "4", "carReflections", "4", "2", "2"},
            {"carenvironmentmapenable", "6", "carReflections", "4", "4", "4"},
            {"roadreflectionenable", "1", "roadReflections", "1", "2", "2"},
            {"roadreflectionenable", "9", "roadReflections", "2", "0", "0"},
            {"motionblurenable", "0", "motionBlur", "false", "true", "1"},
            {"motionblurenable", "1", "motionBlur", "true", "false", "0"},
            {"basetexturemaxani", "16", "anisotropyWorld", "4", "4", "16"},
            {"basetexturemaxani", "16", "anisotropyWorld", "4", "2", "4"},
            {"basetexturemaxani", "0", "anisotropyWorld", "0", "3", "8"},
            {"basetexturemaxani", "3", "anisotropyWorld", "-1", "-1", "3"},
            {"basetexturemaxani", "16x", "anisotropyWorld", "-1", "-1", "16x"},
            {"roadtexturemaxani", "8", "anisotropyRoad", "3", "1", "2"},
            {"roadtexturemaxani", "2", "anisotropyRoad", "1", "4", "16"},
        };
        for (const QStringList &row : rows) {
            const QString name = row[0] + " " + row[1] + " -> " + row[4];
            QTest::newRow(qPrintable(name)) << row[0] << row[1] << row[2] << row[3] << row[4] << row[5];
        }
    }
    void mappingLoadsAndSaves()
    {
        QFETCH(QString, element);
        QFETCH(QString, fileText);
        QFETCH(QString, field);
        QFETCH(QString, loaded);
        QFETCH(QString, changedTo);
        QFETCH(QString, saved);
        TestFolder folder;
        // Level 5 in the file, so that a save writes the detailed elements too.
        QByteArray body = element == "performancelevel" ? QByteArray() : leaf("performancelevel", "5");
        if (element != "Language")
            body += leaf(element, fileText.toHtmlEscaped());
        const QByteArray language = element == "Language" ? fileText.toUtf8() : QByteArray("EN");
        writeGameFile(settingsFile(body, language));

        GameSettings values;
        for (const GameSettings &page : {GameSettings(), changedPage()}) {
            values = page;
            QVERIFY(loadGameSettings(values).loaded);
            Fields expected = fields(page);
            if (element != "performancelevel")
                expected.insert("performanceLevel", "5");
            if (element != "Language")
                expected.insert("language", "0");
            expected.insert(field, loaded);
            QCOMPARE(fields(values), expected);
        }

        setField(values, field, changedTo);
        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);
        QCOMPARE(elementText(readGameFile(), element), saved);
    }

    void audioModeIsAlsoSavedToAudioOptions_data()
    {
        QTest::addColumn<QString>("fileMode");
        QTest::addColumn<QByteArray>("fileAttribute");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("changedTo");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("savedAttribute");
        QTest::newRow("surround") << "2" << QByteArray("1") << 1 << 1 << "2" << "2";
        QTest::newRow("to stereo") << "2" << QByteArray("2") << 1 << 0 << "1" << "1";
        QTest::newRow("attribute is not read") << "1" << QByteArray("2") << 0 << 1 << "2" << "2";
        QTest::newRow("outside the list, both kept") << "3" << QByteArray("3") << -1 << -1 << "3" << "3";
    }
    void audioModeIsAlsoSavedToAudioOptions()
    {
        QFETCH(QString, fileMode);
        QFETCH(QByteArray, fileAttribute);
        QFETCH(int, loaded);
        QFETCH(int, changedTo);
        QFETCH(QString, saved);
        QFETCH(QString, savedAttribute);
        TestFolder folder;
        writeGameFile(settingsFile(leaf("audiomode", fileMode), "EN", fileAttribute));
        GameSettings values;
        values.audioMode = 7;
        QVERIFY(loadGameSettings(values).loaded);
        QCOMPARE(values.audioMode, loaded);

        values.audioMode = changedTo;
        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);
        const QDomDocument document = parsed(readGameFile());
        QCOMPARE(firstElement(document, "audiomode").text(), saved);
        QCOMPARE(firstElement(document, "AudioOptions").attribute("AudioMode"), savedAttribute);
        QCOMPARE(firstElement(document, "AudioOptions").attribute("Type"), QString("xml"));
    }

    void requirementFollowsLevelAndVisualTreatment_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("visualTreatment");
        QTest::addColumn<GameSettingsRequirement>("requirement");
        QTest::addColumn<QString>("key");
        QTest::newRow("level 5 with the detailed settings") << "5" << true << GameSettingsRequirement::None << "";
        QTest::newRow("level 5, game not restarted")
            << "5" << false << GameSettingsRequirement::RestartTheGame << "Requirement: Restart the game";
        QTest::newRow("level 4 with the detailed settings")
            << "4" << true << GameSettingsRequirement::PerformanceLevel5 << "Requirement: Perfomance level 5";
        QTest::newRow("level 0") << "0" << false << GameSettingsRequirement::PerformanceLevel5
                                 << "Requirement: Perfomance level 5";
        QTest::newRow("level 8 counts as 5") << "8" << true << GameSettingsRequirement::None << "";
    }
    void requirementFollowsLevelAndVisualTreatment()
    {
        QFETCH(QString, level);
        QFETCH(bool, visualTreatment);
        QFETCH(GameSettingsRequirement, requirement);
        QFETCH(QString, key);
        TestFolder folder;
        writeGameFile(settingsFile(leaf("performancelevel", level)
                                   + (visualTreatment ? leaf("visualtreatment", "0") : QByteArray())));
        GameSettings values;
        // The previous load of the page does not count.
        values.visualTreatment = !visualTreatment;
        const GameSettingsLoad result = loadGameSettings(values);
        QVERIFY(result.loaded);
        QCOMPARE(result.requirement, requirement);
        QCOMPARE(QString(gameSettingsRequirementKey(result.requirement)), key);
        QCOMPARE(folder.logLines(), loadLines);
    }

    void detailedElementsAreSavedOnlyAtLevel5_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("written");
        QTest::newRow("level 5") << 5 << true;
        QTest::newRow("level 4") << 4 << false;
        QTest::newRow("level 0") << 0 << false;
    }
    void detailedElementsAreSavedOnlyAtLevel5()
    {
        QFETCH(int, level);
        QFETCH(bool, written);
        TestFolder folder;
        const QByteArray file = settingsFile(leaf("performancelevel", "5") + detailedElements());
        writeGameFile(file);
        GameSettings values;
        QCOMPARE(loadGameSettings(values).requirement, GameSettingsRequirement::None);
        for (const DetailedRow &row : detailedRows)
            setField(values, row.field, row.changedTo);
        values.performanceLevel = level;

        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);

        const QByteArray savedFile = readGameFile();
        QCOMPARE(elementText(savedFile, "performancelevel"), QString::number(level));
        for (const DetailedRow &row : detailedRows)
            QCOMPARE(elementText(savedFile, row.element), written ? row.saved : row.fileText);
    }

    void loadingStopsAtTheFirstXmlError_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Fields>("loaded");
        const QByteArray brightness = leaf("brightness", "40");
        const QByteArray width = leaf("screenwidth", "800");
        QTest::newRow("known element with children")
            << brightness + "<screenheight><x/></screenheight>" + width << Fields{{"brightness", "40"}};
        QTest::newRow("mismatched end tag")
            << brightness + "<screenheight>700</screen>" + width << Fields{{"brightness", "40"}};
        QTest::newRow("broken markup between elements")
            << brightness + "<<>" + width << Fields{{"brightness", "40"}};
        QTest::newRow("unknown element with children is fine")
            << brightness + "<extra><x>1</x></extra>" + width
            << Fields{{"brightness", "40"}, {"screenWidth", "800"}};
    }
    void loadingStopsAtTheFirstXmlError()
    {
        QFETCH(QByteArray, body);
        QFETCH(Fields, loaded);
        TestFolder folder;
        writeGameFile("<Settings><VideoConfig>" + body + "</VideoConfig></Settings>");
        GameSettings values = changedPage();
        QVERIFY(loadGameSettings(values).loaded);
        QCOMPARE(fields(values), with(fields(changedPage()), loaded));
        QCOMPARE(folder.logLines(), loadLines);
    }

    void firstElementOfANameCounts()
    {
        TestFolder folder;
        writeGameFile("<Settings><VideoConfig>" + leaf("brightness", "40") + "</VideoConfig><Other>"
                      + leaf("brightness", "90") + "</Other></Settings>");
        GameSettings values;
        QVERIFY(loadGameSettings(values).loaded);
        QCOMPARE(values.brightness, QString("40"));

        values.brightness = "45";
        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);
        const QDomNodeList both = parsed(readGameFile()).elementsByTagName("brightness");
        QCOMPARE(both.size(), 2);
        QCOMPARE(both.item(0).toElement().text(), QString("45"));
        QCOMPARE(both.item(1).toElement().text(), QString("90"));
    }

    void saveWritesTheDocumentSerialisation()
    {
        TestFolder folder;
        writeGameFile("<Settings>\r\n    <VideoConfig>\r\n        <brightness Type=\"int\">52</brightness>\r\n"
                      "        <size Type=\"int\">0</size>\r\n    </VideoConfig>\r\n</Settings>\r\n");
        QFile::setPermissions(gameSettingsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        GameSettings values;
        values.brightness = "60";

        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);

        QCOMPARE(readGameFile(), QByteArray("<Settings>\n <VideoConfig>\n  <brightness Type=\"int\">60</brightness>\n"
                                            "  <size Type=\"int\">0</size>\n </VideoConfig>\n</Settings>\n"));
        QCOMPARE(QFile::permissions(gameSettingsPath()),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                     | QFileDevice::ReadGroup);
        QCOMPARE(QDir(QFileInfo(gameSettingsPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"UserSettings.xml"});
        QCOMPARE(folder.logLines(), QStringList{"on_save_button_clicked()"});
    }

    void saveKeepsWhatItDoesNotKnow()
    {
        TestFolder folder;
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
        QCOMPARE(values.screenHeight, QString("768"));
        values.brightness = "61";
        values.screenWidth = "1920";
        values.screenHeight = "1080";

        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);

        const QByteArray saved = readGameFile();
        QVERIFY(saved.startsWith("<?xml version='1.0' encoding='UTF-8'?>\n<Settings>\n"));
        QVERIFY(saved.contains("<!-- written by the game -->"));
        const QDomDocument after = parsed(saved);
        const QDomElement custom = firstElement(after, "Custom");
        QCOMPARE(custom.text(), QString("Привет <мир>"));
        QCOMPARE(custom.attributes().size(), 3);
        QCOMPARE(custom.attribute("Note"), QString("a & b"));
        QCOMPARE(custom.attribute("Flag"), QString("on"));
        QCOMPARE(firstElement(after, "Deep").attribute("X"), QString("1"));
        QCOMPARE(firstElement(after, "Deep").parentNode().toElement().tagName(), QString("Nested"));
        QCOMPARE(firstElement(after, "Language").text(), QString("RU"));
        QCOMPARE(firstElement(after, "brightness").text(), QString("61"));
        QCOMPARE(firstElement(after, "brightness").attribute("Extra"), QString("kept"));
        QCOMPARE(firstElement(after, "screenheight").text(), QString("1080"));
        QVERIFY(firstElement(after, "screenwidth").hasAttribute("Type"));
        QVERIFY2(!firstElement(after, "screenwidth").hasChildNodes(), "an element without text is left alone");
        QCOMPARE(firstElement(after, "version").text(), QString("65545"));
        QVERIFY(!firstElement(after, "Empty").isNull());
        // Elements the file lacks are not added.
        QVERIFY(after.elementsByTagName("vsyncon").isEmpty());
        QVERIFY(after.elementsByTagName("AudioOptions").isEmpty());
    }

    void unparsableFileIsNotTouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut off") << settingsFile(leaf("brightness", "52")).left(120);
        QTest::newRow("mismatched tags") << QByteArray("<Settings><VideoConfig></Settings></VideoConfig>");
        QTest::newRow("not xml") << QByteArray("\x00\x01binary\xff", 10);
        QTest::newRow("empty") << QByteArray();
    }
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

    void saveWithoutAFileAsksForAReload()
    {
        TestFolder folder;
        QCOMPARE(saveGameSettings(GameSettings()), GameSettingsSave::Missing);
        QVERIFY(!QFileInfo::exists(gameSettingsPath()));
        QCOMPARE(folder.logLines(),
                 (QStringList{"on_save_button_clicked()", "on_save_button_clicked | Couldn't open UserSettings.xml"}));
    }

    void failedWriteKeepsTheOldFile()
    {
        TestFolder folder;
        writeGameFile(templateContent());
        GameSettings values;
        QVERIFY(loadGameSettings(values).loaded);
        QFile::remove("LOG.txt");
        values.brightness = "80";

        GameSettingsSave result;
        {
            FileSizeLimit limit(1024);
            result = saveGameSettings(values);
        }

        QCOMPARE(result, GameSettingsSave::NotWritten);
        QCOMPARE(readGameFile(), templateContent());
        QCOMPARE(QDir(QFileInfo(gameSettingsPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"UserSettings.xml"});
        QCOMPARE(folder.logLines(), (QStringList{"on_save_button_clicked()",
                                                 "on_save_button_clicked | Basically, now we lost content of a file"}));
    }

    void fileLiesInTheWinePrefix_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<bool>("prefixSet");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("userSet");
        QTest::addColumn<QByteArray>("logname");
        QTest::addColumn<QString>("expectedPrefix");
        QTest::addColumn<QString>("expectedUser");
        const passwd *entry = ::getpwuid(::getuid());
        const QString account = entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
        QTest::newRow("WINEPREFIX") << QByteArray("@/games/prefix") << true << QByteArray("racer") << true
                                    << QByteArray("other") << "@/games/prefix" << "racer";
        QTest::newRow("WINEPREFIX with a trailing slash") << QByteArray("@/games/prefix/") << true
                                                          << QByteArray("racer") << true << QByteArray()
                                                          << "@/games/prefix" << "racer";
        QTest::newRow("no WINEPREFIX") << QByteArray() << false << QByteArray("racer") << true << QByteArray()
                                       << "@/.wine" << "racer";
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
        const QByteArray root = QFile::encodeName(folder.path());
        ScopedVariable winePrefix("WINEPREFIX", prefix.replace("@", root), prefixSet);
        ScopedVariable userName("USER", user, userSet);
        ScopedVariable logName("LOGNAME", logname, !logname.isEmpty());

        QCOMPARE(gameSettingsPath(), expectedPrefix.replace("@", folder.path()) + "/drive_c/users/" + expectedUser
                                         + "/AppData/Roaming/Need for Speed World/Settings/UserSettings.xml");

        GameSettings values;
        QVERIFY(loadGameSettings(values).loaded);
        QVERIFY(QFileInfo(gameSettingsPath()).isFile());
    }
};

QTEST_GUILESS_MAIN(TestGameSettings)
#include "test_gamesettings.moc"
