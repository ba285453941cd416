#include "updateinstaller.h"
#include "archivestaging.h"
#include "launcherreplacement.h"
#include "updatefolder.h"
#include "updatesignature.h"

#include <QFile>

UpdateOutcome installUpdate(const QString &launcherFolder, const QByteArray &signature, const QByteArray &publicKeyHex,
                            const QString &launcherProgram)
{
    const QString archivePath = UpdateFolder::archivePath(launcherFolder);
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly))
        return UpdateOutcome{UpdateError::WriteFailed, archivePath + QStringLiteral(": ") + archive.errorString()};
    const bool signedByUs = isValidUpdateSignature(archive, signature, publicKeyHex);
    archive.close();
    if (!signedByUs)
        return UpdateOutcome{UpdateError::Signature, QStringLiteral("the signature does not match the archive")};

    const UpdateOutcome staged = stageArchive(archivePath, UpdateFolder::stagingPath(launcherFolder), launcherFolder);
    if (!staged.succeeded())
        return staged;
    return LauncherReplacement(launcherFolder).install(launcherProgram);
}
