#pragma once

#include "gamesettings.h"

#include <QByteArray>
#include <QDomDocument>
#include <QMap>
#include <QString>
#include <QVector>

// Every value of a game settings page as text, so a whole page compares at once and a
// failure names the field.
using Fields = QMap<QString, QString>;
Fields fields(const GameSettings &values);
void setField(GameSettings &values, const QString &name, const QString &value);
// A page on which every value differs from a fresh one, to see what a load leaves alone.
GameSettings changedPage();
Fields with(Fields values, const Fields &changes);

QByteArray templateContent();
// The game's UserSettings.xml where the launcher looks for it.
void writeGameFile(const QByteArray &content);
QByteArray readGameFile();
QDomDocument parsed(const QByteArray &content);
QDomElement firstElement(const QDomDocument &document, const QString &name);
QString elementText(const QByteArray &content, const QString &name);
// The same with the streaming reader, which also takes character references above U+FFFF.
QString streamText(const QByteArray &content, const QString &name);
// A small settings file: Language and AudioOptions in UI, the given elements in VideoConfig.
QByteArray settingsFile(const QByteArray &videoConfig, const QByteArray &language = "EN",
                        const QByteArray &audioModeAttribute = "1");
QByteArray leaf(const QString &name, const QString &text);
// A settings file with brightness 52, then, in an element the launcher does not know, levels
// elements nested one in the other (the deepest stands levels + 3 deep), then screenwidth 800.
QByteArray nestedSettingsFile(int levels);
// Writes into a filler file until the disk the folder lies on has no room left.
void fillTheDisk(const QString &folder);

// The detailed elements with a file text, the page field it loads into, a changed page
// value and the text that value saves as.
struct DetailedRow
{
    QString element, fileText, field, changedTo, saved;
};
extern const QVector<DetailedRow> detailedRows;
QByteArray detailedElements();
