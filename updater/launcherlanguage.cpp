/*
 * Walks an XML file from its root element and narrows one setting in it to one of two language
 * codes.
 */
#include "launcherlanguage.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

// The launcher writes a few hundred bytes; more is no settings file of it.
constexpr qint64 settingsSizeLimit = 64 * 1024;

} // namespace

QString launcherLanguage(const QString &settingsPath)
{
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader reader(file.read(settingsSizeLimit));
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("SETTINGS"))
        return QString();
    QString language;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("language"))
            language = reader.readElementText();
        else
            reader.skipCurrentElement();
    }
    // A missing element or another value gives "ru"; of two language elements the later one
    // counts.
    return language == QLatin1String("en") ? language : QStringLiteral("ru");
}
