#include "gamesettings.h"

#include <QDomDocument>
#include <QIODevice>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

// The detailed settings are saved and shown only at this level.
constexpr int maxPerformanceLevel = 5;

// One element of the file and how its text maps to a value of the page. An empty
// save result leaves the element as it is; a row without load is written only.
struct Row
{
    QString element;
    QString attribute;
    std::function<void(GameSettings &, const QString &)> load;
    std::function<std::optional<QString>(const GameSettings &)> save;
};

// Text that is not a decimal number counts as 0.
int number(const QString &text)
{
    return text.toInt();
}

QString decimal(int value)
{
    return QString::number(value);
}

Row checkRow(const char *element, bool GameSettings::*field)
{
    return {QLatin1String(element), QString(),
            [field](GameSettings &values, const QString &text) { values.*field = number(text) != 0; },
            [field](const GameSettings &values) { return decimal(values.*field ? 1 : 0); }};
}

// The box disables Aero, the element enables it.
Row invertedCheckRow(const char *element, bool GameSettings::*field)
{
    return {QLatin1String(element), QString(),
            [field](GameSettings &values, const QString &text) { values.*field = number(text) == 0; },
            [field](const GameSettings &values) { return decimal(values.*field ? 0 : 1); }};
}

Row textRow(const char *element, QString GameSettings::*field)
{
    return {QLatin1String(element), QString(),
            [field](GameSettings &values, const QString &text) { values.*field = text; },
            [field](const GameSettings &values) { return values.*field; }};
}

Row sliderRow(const char *element, int GameSettings::*field, int maximum)
{
    return {QLatin1String(element), QString(),
            [field, maximum](GameSettings &values, const QString &text) {
                values.*field = std::clamp(number(text), 0, maximum);
            },
            [field](const GameSettings &values) { return decimal(values.*field); }};
}

// The game's top step is 4 while the slider's is 3; loading clamps 4 to 3.
constexpr int fileTop = 4;
constexpr int sliderTop = 3;

Row topStepRow(const char *element, int GameSettings::*field)
{
    Row row = sliderRow(element, field, sliderTop);
    row.save = [field](const GameSettings &values) {
        return decimal(values.*field == sliderTop ? fileTop : values.*field);
    };
    return row;
}

// A list whose entries stand, in item order, for these file texts.
std::optional<QString> listSave(const QStringList &fileTexts, int index)
{
    if (index < 0 || index >= fileTexts.size())
        return std::nullopt;
    return fileTexts.at(index);
}

Row textListRow(const char *element, int GameSettings::*field, const QStringList &fileTexts)
{
    return {QLatin1String(element), QString(),
            [field, fileTexts](GameSettings &values, const QString &text) { values.*field = fileTexts.indexOf(text); },
            [field, fileTexts](const GameSettings &values) { return listSave(fileTexts, values.*field); }};
}

Row numberListRow(const char *element, int GameSettings::*field, const QStringList &fileTexts)
{
    return {QLatin1String(element), QString(),
            [field, fileTexts](GameSettings &values, const QString &text) {
                values.*field = fileTexts.indexOf(decimal(number(text)));
            },
            [field, fileTexts](const GameSettings &values) { return listSave(fileTexts, values.*field); }};
}

const QStringList languages = {QStringLiteral("EN"), QStringLiteral("RU")};
const QStringList audioModes = {QStringLiteral("1"), QStringLiteral("2")};
const QStringList carDetails = {QStringLiteral("0"), QStringLiteral("1")};
// The entries read "0x", "2x", ...; the file holds the number alone.
const QStringList anisotropyLevels = {QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("4"),
                                      QStringLiteral("8"), QStringLiteral("16")};

// Writes what the source row saves into an attribute, which is not read.
Row attributeRow(const char *element, const char *attribute, Row source)
{
    source.element = QLatin1String(element);
    source.attribute = QLatin1String(attribute);
    source.load = nullptr;
    return source;
}

const std::vector<Row> &basicRows()
{
    static const std::vector<Row> rows = {
        textListRow("Language", &GameSettings::language, languages),
        checkRow("screenwindowed", &GameSettings::screenWindowed),
        invertedCheckRow("enableaero", &GameSettings::disableAero),
        checkRow("vsyncon", &GameSettings::vsync),
        textRow("screenrefresh", &GameSettings::screenRefresh),
        textRow("screenheight", &GameSettings::screenHeight),
        textRow("screenwidth", &GameSettings::screenWidth),
        textRow("brightness", &GameSettings::brightness),
        textRow("pixelaspectratiooverride", &GameSettings::pixelAspectRatioOverride),
        numberListRow("audiomode", &GameSettings::audioMode, audioModes),
        attributeRow("AudioOptions", "AudioMode", numberListRow("audiomode", &GameSettings::audioMode, audioModes)),
        sliderRow("performancelevel", &GameSettings::performanceLevel, maxPerformanceLevel),
    };
    return rows;
}

const std::vector<Row> &detailedRows()
{
    static const std::vector<Row> rows = {
        checkRow("visualtreatment", &GameSettings::visualTreatment),
        sliderRow("globaldetaillevel", &GameSettings::globalDetailLevel, 4),
        sliderRow("basetexturefilter", &GameSettings::baseTextureFilter, 2),
        sliderRow("roadtexturefilter", &GameSettings::roadTextureFilter, 2),
        topStepRow("shaderdetail", &GameSettings::shaderDetail),
        topStepRow("fsaalevel", &GameSettings::fsaa),
        numberListRow("carlodlevel", &GameSettings::carDetail, carDetails),
        sliderRow("shadowdetail", &GameSettings::shadowDetail, 2),
        checkRow("overbrightenable", &GameSettings::bloomEffect),
        checkRow("particlesystemenable", &GameSettings::exhaust),
        sliderRow("carenvironmentmapenable", &GameSettings::carReflections, 4),
        sliderRow("roadreflectionenable", &GameSettings::roadReflections, 2),
        checkRow("motionblurenable", &GameSettings::motionBlur),
        textListRow("basetexturemaxani", &GameSettings::anisotropyWorld, anisotropyLevels),
        textListRow("roadtexturemaxani", &GameSettings::anisotropyRoad, anisotropyLevels),
    };
    return rows;
}

const Row *loadedRow(QStringRef name)
{
    for (const auto *rows : {&basicRows(), &detailedRows()}) {
        for (const Row &row : *rows) {
            if (row.load && name == row.element)
                return &row;
        }
    }
    return nullptr;
}

// The first text of the element, wherever it stands among comments or child elements, takes
// the value and its other texts are emptied, so that reading the element gives the value. Plain
// text replaces a CDATA section, which could not hold "]]>". An element without text stays.
void setText(QDomElement &element, const QString &text)
{
    bool set = false;
    for (QDomNode child = element.firstChild(); !child.isNull();) {
        const QDomNode next = child.nextSibling();
        // Empty texts are no value but keep the serialisation from adding blanks.
        if (child.isText() && !child.nodeValue().isEmpty()) {
            element.replaceChild(element.ownerDocument().createTextNode(set ? QString() : text), child);
            set = true;
        }
        child = next;
    }
}

void writeRow(QDomDocument &document, const Row &row, const GameSettings &values)
{
    const std::optional<QString> text = row.save(values);
    QDomElement element = document.elementsByTagName(row.element).item(0).toElement();
    if (!text || element.isNull())
        return;
    if (!row.attribute.isEmpty()) {
        element.setAttribute(row.attribute, *text);
        return;
    }
    setText(element, *text);
}

} // namespace

bool readGameSettings(QIODevice &file, GameSettings &values)
{
    QXmlStreamReader reader(&file);
    // The first element of a name counts, as it is the one a save writes.
    QSet<QString> loaded;
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++depth > gameSettingsNestingLimit)
            break;
        const Row *row = loadedRow(reader.name());
        if (!row)
            continue;
        // An element with child elements is an error and ends the reading.
        const QString text = reader.readElementText();
        --depth;
        if (reader.hasError())
            break;
        if (loaded.contains(row->element))
            continue;
        row->load(values, text);
        loaded.insert(row->element);
    }
    return loaded.contains(QStringLiteral("visualtreatment"));
}

void writeGameSettings(QDomDocument &document, const GameSettings &values)
{
    for (const Row &row : basicRows())
        writeRow(document, row, values);
    if (values.performanceLevel != maxPerformanceLevel)
        return;
    for (const Row &row : detailedRows())
        writeRow(document, row, values);
}

GameSettingsRequirement gameSettingsRequirement(int performanceLevel, bool visualTreatmentLoaded)
{
    if (performanceLevel != maxPerformanceLevel)
        return GameSettingsRequirement::PerformanceLevel5;
    return visualTreatmentLoaded ? GameSettingsRequirement::None : GameSettingsRequirement::RestartTheGame;
}

const char *gameSettingsRequirementKey(GameSettingsRequirement requirement)
{
    switch (requirement) {
    case GameSettingsRequirement::RestartTheGame:
        return QT_TRANSLATE_NOOP("MainWindow", "Requirement: Restart the game");
    case GameSettingsRequirement::PerformanceLevel5:
        return QT_TRANSLATE_NOOP("MainWindow", "Requirement: Perfomance level 5");
    case GameSettingsRequirement::None:
        break;
    }
    return nullptr;
}
