/*
 * Helps tests load, save and compare game settings. Three tables of member pointers map names to
 * GameSettings members, and fields(), setField() and changedPage() all run over them, so a page
 * can be compared and edited by name. Other helpers wrap leaf() lines into a whole document with
 * settingsFile(), write it where gameSettingsPath() points, and read single elements back out of
 * the bytes.
 */
#include "gamesettingsfixture.h"

#include "gamesettingsfile.h"
#include "gamesettingspath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// A GameSettings member without a row in one of these three tables goes unseen by fields(),
// setField() and changedPage(), so a new member needs a row in the table of its type.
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

} // namespace

// The texts are those setField() takes back: "true" or "false", decimal digits, or the string
// itself.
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

// An unknown name changes nothing and reports nothing. A check becomes true only for exactly
// "true"; a number that does not parse becomes 0.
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

// Works on its own copy of `values`. A change under a misspelt key is added, not refused, and
// shows up as a difference in the comparison.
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

// A failed check only leaves this function; the calling test runs on with the failure recorded.
void writeGameFile(const QByteArray &content)
{
    const QString path = gameSettingsPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

// A missing file and an empty one both give an empty result.
QByteArray readGameFile()
{
    QFile file(gameSettingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Searches at every depth, in document order. Without a match the element is null and its text()
// empty, so elementText() cannot tell a missing element from an empty one.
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

QString streamText(const QByteArray &content, const QString &name)
{
    QXmlStreamReader reader(content);
    while (!reader.atEnd()) {
        // Child elements are included because readElementText() by default treats one as an error.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            return reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return QString();
}

// The arguments are pasted in unescaped, so they must already be valid XML where the test wants a
// valid file.
QByteArray settingsFile(const QByteArray &videoConfig, const QByteArray &language, const QByteArray &audioModeAttribute)
{
    return "<Settings>\r\n    <UI>\r\n        <Audio>\r\n            <AudioOptions Type=\"xml\" AudioMode=\""
           + audioModeAttribute + "\"/>\r\n        </Audio>\r\n        <Language Type=\"string\">" + language
           + "</Language>\r\n    </UI>\r\n    <VideoConfig>\r\n" + videoConfig + "    </VideoConfig>\r\n</Settings>\r\n";
}

QByteArray leaf(const QString &name, const QString &text)
{
    return "        <" + name.toUtf8() + " Type=\"int\">" + text.toUtf8() + "</" + name.toUtf8() + ">\r\n";
}

// With levels 2 the deepest element stands at depth 5: Settings, VideoConfig, Nested, n, n. The
// elements on either side let a test see whether reading went on past the nesting.
QByteArray nestedSettingsFile(int levels)
{
    return settingsFile(leaf("brightness", "52") + "        <Nested>" + QByteArray("<n>").repeated(levels)
                        + QByteArray("</n>").repeated(levels) + "</Nested>\r\n" + leaf("screenwidth", "800"));
}

// The flush makes a full disk show, as write() alone may only fill QFile's buffer. The filler file
// stays after the call, so the room remains taken.
void fillTheDisk(const QString &folder)
{
    QFile filler(folder + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
}

// The saved text is not always the page's number: fsaa 3 saves as "4" and anisotropyWorld 2 as
// "4", while checks save as "0" or "1".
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

// Keeps the row order; the result fits settingsFile() as its VideoConfig content.
QByteArray detailedElements()
{
    QByteArray body;
    for (const DetailedRow &row : detailedRows)
        body += leaf(row.element, row.fileText);
    return body;
}

