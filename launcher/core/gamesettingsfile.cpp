#include "gamesettingsfile.h"

#include "eventlog.h"
#include "gamesettingspath.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

const QString gameSettingsTemplatePath = QStringLiteral(":/resources/UserSettings.xml");

namespace {

bool openForLoading(QFile &file)
{
    return file.open(QIODevice::ReadOnly | QIODevice::Text) && file.size() > 0;
}

// Replaces a missing, unreadable or empty file by the template; false when that failed.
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

// A short write (disk full, file size limit) is not always reported by commit() alone.
bool replaceContent(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(content) != content.size() || !file.flush())
        file.cancelWriting();
    return file.commit();
}

} // namespace

GameSettingsLoad loadGameSettings(GameSettings &values)
{
    writeLog(QStringLiteral("on_gs_button_clicked()"));
    QFile file(gameSettingsPath());
    if (!openForLoading(file) && !repairFromTemplate(file))
        return {};
    const bool visualTreatmentLoaded = readGameSettings(file, values);
    file.close();
    writeLog(QStringLiteral("on_gs_button_clicked | close UserSettings.xml"));
    return {true, gameSettingsRequirement(values.performanceLevel, visualTreatmentLoaded)};
}

GameSettingsSave saveGameSettings(const GameSettings &values)
{
    writeLog(QStringLiteral("on_save_button_clicked()"));
    const QString path = gameSettingsPath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        writeLog(QStringLiteral("on_save_button_clicked | Couldn't open UserSettings.xml"));
        return GameSettingsSave::Missing;
    }
    QDomDocument mydocument;
    if (!mydocument.setContent(&file)) {
        writeLog(QStringLiteral("on_save_button_clicked | Cannot parse the content"));
        return GameSettingsSave::Unparsable;
    }
    file.close();

    writeGameSettings(mydocument, values);
    if (!replaceContent(path, mydocument.toByteArray(1))) {
        writeLog(QStringLiteral("on_save_button_clicked | Basically, now we lost content of a file"));
        return GameSettingsSave::NotWritten;
    }
    return GameSettingsSave::Saved;
}
