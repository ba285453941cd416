#include "gamesettingsfile.h"

#include "atomicsave.h"
#include "eventlog.h"
#include "gamesettingsdocument.h"
#include "gamesettingspath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString gameSettingsTemplatePath = QStringLiteral(":/resources/UserSettings.xml");

namespace {

bool openForLoading(QFile &file)
{
    return file.open(QIODevice::ReadOnly | QIODevice::Text) && file.size() > 0;
}

// A file that is there but cannot be opened may hold the player's values: it is never
// replaced, and the page shows the template's values instead. A folder in its place is no
// such file; the repair then fails.
bool isThereButUnreadable(const QFile &file)
{
    const QFileInfo info(file.fileName());
    return !file.isOpen() && info.exists() && !info.isDir();
}

GameSettingsLoad loadTemplateInstead(const QFile &file, GameSettings &values)
{
    writeLog(QStringLiteral("on_gs_button_clicked | Couldn't open UserSettings.xml"));
    writeLog(QStringLiteral("on_gs_button_clicked | UserSettings.xml cannot be read (%1); it is left as it is "
                            "and the page shows the template's values")
                 .arg(file.errorString()));
    QFile templateFile(gameSettingsTemplatePath);
    templateFile.open(QIODevice::ReadOnly | QIODevice::Text);
    const bool visualTreatmentLoaded = readGameSettings(templateFile, values);
    return {true, gameSettingsRequirement(values.performanceLevel, visualTreatmentLoaded)};
}

// Replaces a missing or empty file by the template; false when that failed.
bool repairFromTemplate(QFile &file)
{
    const QString path = file.fileName();
    // Every missing folder, since a fresh Wine prefix may lack the whole profile.
    QDir().mkpath(QFileInfo(path).absolutePath());
    file.close();
    QFile::remove(path);
    writeLog(QStringLiteral("on_gs_button_clicked | Couldn't open UserSettings.xml"));
    // Resource files are read-only and so is their copy.
    if (QFile::copy(gameSettingsTemplatePath, path))
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    if (!openForLoading(file)) {
        writeLog(QStringLiteral("on_gs_button_clicked | failed"));
        file.close();
        return false;
    }
    writeLog(QStringLiteral("on_gs_button_clicked | fixed"));
    return true;
}

// A file kept elsewhere and linked into the prefix stays linked: its target is replaced.
QString savedPath(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    return target.isEmpty() ? path : target;
}

} // namespace

GameSettingsLoad loadGameSettings(GameSettings &values)
{
    writeLog(QStringLiteral("on_gs_button_clicked()"));
    QFile file(gameSettingsPath());
    if (!openForLoading(file)) {
        if (isThereButUnreadable(file))
            return loadTemplateInstead(file, values);
        if (!repairFromTemplate(file))
            return {};
    }
    const bool visualTreatmentLoaded = readGameSettings(file, values);
    file.close();
    writeLog(QStringLiteral("on_gs_button_clicked | close UserSettings.xml"));
    return {true, gameSettingsRequirement(values.performanceLevel, visualTreatmentLoaded)};
}

GameSettingsSave saveGameSettings(const GameSettings &values, QString *writeError)
{
    writeLog(QStringLiteral("on_save_button_clicked()"));
    const QString path = gameSettingsPath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        writeLog(QStringLiteral("on_save_button_clicked | Couldn't open UserSettings.xml"));
        return GameSettingsSave::Missing;
    }
    const QByteArray content = file.readAll();
    file.close();
    GameSettingsDocument mydocument;
    if (!readGameSettingsDocument(content, mydocument)) {
        writeLog(QStringLiteral("on_save_button_clicked | Cannot parse the content"));
        return GameSettingsSave::Unparsable;
    }

    writeGameSettings(mydocument.dom, values);
    const std::optional<QByteArray> saved = gameSettingsDocumentContent(mydocument);
    if (!saved) {
        writeLog(QStringLiteral("on_save_button_clicked | The values cannot be written so that the file reads "
                                "back the same; UserSettings.xml is left as it is"));
        return GameSettingsSave::NotWritten;
    }
    const QString error = saveFileAtomically(savedPath(path), *saved);
    if (!error.isEmpty()) {
        writeLog(QStringLiteral("on_save_button_clicked | Basically, now we lost content of a file"));
        writeLog(QStringLiteral("on_save_button_clicked | UserSettings.xml cannot be saved (%1); it keeps its "
                                "previous content").arg(error));
        if (writeError)
            *writeError = error;
        return GameSettingsSave::NotWritten;
    }
    return GameSettingsSave::Saved;
}
