#include "localdata.h"

#include "eventlog.h"
#include "filehashjob.h"
#include "launchersettings.h"

#include <QFile>

namespace {

QString pristineCopyOf(const QString &path)
{
    return path + QStringLiteral(".default");
}

} // namespace

// The pristine copy is the last server version this launcher installed: a file equal to
// it is untouched and may be replaced; any other file is the player's and is asked about,
// once per server version.
bool LocalData::needsFeAttribUpdate(const QString &path, const QString &checksum)
{
    const QString pristine = fileMd5InBackground(pristineCopyOf(path));
    if (pristine.isEmpty()) {
        writeLog(QStringLiteral("FileChecker :: default FE_Attrib has been updated."));
        return true;
    }
    if (pristine == checksum)
        return false;
    if (pristine == fileMd5InBackground(path))
        return true;
    const QString skippedKey = QStringLiteral("skiped_FE_ATTRIB");
    if (getSettingsLauncher(skippedKey) == checksum)
        return false;
    if (askYesNo(tr("new FE_ATTRIB")))
        return true;
    updateSettingsLauncher(skippedKey, checksum);
    return false;
}

void LocalData::refreshFeAttribDefault(const QString &path)
{
    const QString pristine = pristineCopyOf(path);
    QFile::remove(pristine);
    QFile::copy(path, pristine);
    writeLog(QStringLiteral("FileChecker ## default FE_Attrib has been updated."));
}
