#include "launchersettings.h"

#include "atomicsave.h"
#include "eventlog.h"
#include "launcherfolders.h"
#include "userprotection.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <utility>

const QVector<QPair<QString, QString>> knownSettings = {
    {QStringLiteral("login"), QString()},
    {QStringLiteral("pass"), QString()},
    {QStringLiteral("path_to_game"), QString()},
    {QStringLiteral("language"), QString()},
    {QStringLiteral("auto_check_update"), QStringLiteral("1")},
    {QStringLiteral("skiped_FE_ATTRIB"), QString()},
    {QStringLiteral("agree_rules"), QStringLiteral("0")},
    {QStringLiteral("reinstall_base_game"), QStringLiteral("0")},
};

QMap<QString, QString> settingsMap;

namespace {

const QString passKey = QStringLiteral("pass");
// Far above what the eight values take; more is no settings file of this launcher, and
// reading more would let one huge value stop every start.
constexpr qint64 settingsSizeLimit = 64 * 1024;

bool reading = false;
QStringList readingNotes;

// Reading comes before the log is reset at start-up, so a line written while reading is
// also kept, to be written again once the log has been reset.
void logNote(const QString &line)
{
    writeLog(line);
    if (reading)
        readingNotes.append(line);
}

bool isSecretKey(const QString &key)
{
    return key == QLatin1String("login") || key == passKey;
}

// The digest lives protected on disk; a plain value from an older file is the digest itself.
QString passFromFile(const QString &stored)
{
    if (!isProtectedText(stored))
        return stored;
    const QString digest = QString::fromUtf8(unprotectForUser(stored));
    if (digest.isEmpty())
        logNote(QStringLiteral("Settings !! The stored password cannot be read, it has to be entered again"));
    return digest;
}

QString passForFile(const QString &digest)
{
    if (digest.isEmpty())
        return digest;
    const QString protectedText = protectForUser(digest.toUtf8());
    if (protectedText.isEmpty())
        writeLog(QStringLiteral("Settings !! Couldn't protect the password, it is not stored"));
    return protectedText;
}

QMap<QString, QString> readSettingsFile(QFile &file)
{
    QByteArray content = file.read(settingsSizeLimit + 1);
    // Cut at the limit, the file reads as a malformed one: what precedes the cut counts.
    if (content.size() > settingsSizeLimit) {
        logNote(QStringLiteral("Settings !! settings.xml is larger than %1 bytes, only its beginning is read")
                             .arg(settingsSizeLimit));
        content.truncate(int(settingsSizeLimit));
    }
    QMap<QString, QString> values;
    QXmlStreamReader reader(content);
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() == QLatin1String("SETTINGS"))
            continue;
        const QString name = reader.name().toString();
        const QString text = reader.readElementText();
        if (reader.hasError())
            break;
        values.insert(name, text);
    }
    return values;
}

} // namespace

void readSettingsLauncher()
{
    readingNotes.clear();
    reading = true;
    QFile file(settingsFilePath());
    const bool missing = !file.open(QIODevice::ReadOnly | QIODevice::Text);
    QMap<QString, QString> values;
    if (missing) {
        writeLog(QStringLiteral("Init ## Settings file is missing, creating a new one."));
    } else {
        values = readSettingsFile(file);
        file.close();
    }

    bool needsWrite = false;
    for (const auto &[key, defaultValue] : knownSettings) {
        if (values.contains(key)) {
            const QString value = values.value(key);
            settingsMap.insert(key, key == passKey ? passFromFile(value) : value);
        } else {
            settingsMap.insert(key, defaultValue);
            needsWrite = needsWrite || !defaultValue.isEmpty();
        }
    }

    if (missing)
        settingsMap.insert(QStringLiteral("reinstall_base_game"), QStringLiteral("1"));
    if (missing || needsWrite)
        writeSettingsLauncher();
    reading = false;
}

QStringList takeSettingsReadingNotes()
{
    return std::exchange(readingNotes, QStringList());
}

QString getSettingsLauncher(const QString &key)
{
    return settingsMap.value(key);
}

void updateSettingsLauncher(const QString &key, const QString &value)
{
    if (isSecretKey(key) && !value.isEmpty())
        writeLog(QStringLiteral("updateSettingsLauncher('%1', [secret])").arg(key));
    else
        writeLog(QStringLiteral("updateSettingsLauncher('%1', '%2')").arg(key, value));

    settingsMap.insert(key, value);
    for (const auto &[known, defaultValue] : knownSettings) {
        if (settingsMap.value(known).isEmpty() && !defaultValue.isEmpty())
            settingsMap.insert(known, defaultValue);
    }
    writeSettingsLauncher();
}

void writeSettingsLauncher()
{
    const QString settingsPath = settingsFilePath();
    // Both the permission change and the save would reach the link's target.
    const QFileInfo existing(settingsPath);
    if (existing.isSymbolicLink() || existing.isJunction()) {
        if (!QFile::remove(settingsPath)) {
            logNote(QStringLiteral("Settings !! settings.xml is a symbolic link that cannot be removed, it is not written"));
            writeLog(QStringLiteral("Settings !! Couldn't write settings.xml"));
            return;
        }
        logNote(QStringLiteral("Settings !! settings.xml was a symbolic link, it is replaced by a file of its own"));
    }
    if (QFile::exists(settingsPath))
        QFile::setPermissions(settingsPath, QFile::permissions(settingsPath) | QFileDevice::WriteUser);

    QByteArray contents;
    QXmlStreamWriter writer(&contents);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("SETTINGS"));
    for (auto it = settingsMap.cbegin(); it != settingsMap.cend(); ++it)
        writer.writeTextElement(it.key(), it.key() == passKey ? passForFile(it.value()) : it.value());
    // Ending the root element without ending the document leaves no line end after it.
    writer.writeEndElement();
    // A failed save keeps the old settings whole; one while reading is told again after the
    // log's reset.
    if (!saveFileAtomically(settingsPath, contents).isEmpty())
        logNote(QStringLiteral("Settings !! Couldn't write settings.xml"));
}
