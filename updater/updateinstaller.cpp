#include "updateinstaller.h"
#include "archivestaging.h"
#include "launcherreplacement.h"
#include "updatefolder.h"
#include "updatesignature.h"

#include <QFile>

UpdateOutcome saveUpdateArchive(const QString &launcherFolder, const QByteArray &archive)
{
    const QString path = UpdateFolder::archivePath(launcherFolder);
    removeTree(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(archive) != archive.size() || !file.flush()) {
        const QString detail = path + QStringLiteral(": ") + file.errorString();
        file.close();
        file.remove();
        return UpdateOutcome{UpdateError::WriteFailed, detail};
    }
    return UpdateOutcome();
}

UpdateOutcome installUpdate(const QString &launcherFolder, const QByteArray &signature, const QByteArray &publicKeyHex,
                            const QString &launcherProgram)
{
    const QString archivePath = UpdateFolder::archivePath(launcherFolder);
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly))
        return UpdateOutcome{UpdateError::WriteFailed, archivePath + QStringLiteral(": ") + archive.errorString()};
    // What is checked is what is on disk, the very bytes that will be extracted.
    const QByteArray content = archive.readAll();
    archive.close();
    if (!isValidUpdateSignature(content, signature, publicKeyHex))
        return UpdateOutcome{UpdateError::Signature, QStringLiteral("the signature does not match the archive")};

    const QString stagingPath = UpdateFolder::stagingPath(launcherFolder);
    const UpdateOutcome staged = stageArchive(archivePath, stagingPath, launcherFolder);
    if (!staged.succeeded())
        return staged;
    return moveStagedFiles(stagingPath, launcherFolder, launcherProgram);
}
