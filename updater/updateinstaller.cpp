/*
 * Decides whether a statement applies to the running build, and installs the archive it describes.
 * checkStatement stops at the first test that fails and installUpdate at the first step that
 * fails; both report through an UpdateOutcome, where a default-built one means success.
 * installUpdate does not repeat the checks on the statement, so checkStatement has to accept it
 * first.
 */
#include "updateinstaller.h"
#include "archivestaging.h"
#include "launcherreplacement.h"
#include "uninstalllist.h"
#include "updatefolder.h"

#include <QDebug>

UpdateOutcome checkStatement(const QByteArray &text, const QByteArray &signature, const RunningBuild &build,
                             UpdateStatement *statement)
{
    // The signature is checked over the raw bytes before they are parsed, so nothing from an
    // unsigned text reaches *statement.
    if (!isSignedBy(text, signature, build.publicKeyHex))
        return UpdateOutcome{UpdateError::Signature, QStringLiteral("the statement's signature does not match")};
    QString error;
    if (!UpdateStatement::parse(text, statement, &error))
        return UpdateOutcome{UpdateError::Signature, error};
    const QString detail = QStringLiteral("the statement is for %1 %2 on %3 (%4)")
                               .arg(statement->product, statement->version, statement->platform, statement->releaseType);
    if (statement->product != QLatin1String(UpdateFiles::product))
        return UpdateOutcome{UpdateError::OtherProduct, detail};
    if (statement->platform != build.platform)
        return UpdateOutcome{UpdateError::OtherPlatform, detail};
    if (statement->releaseType != build.releaseType)
        return UpdateOutcome{UpdateError::OtherRelease, detail};
    // Equal versions are singled out first because isNewerVersion is false for them as well: with
    // 2.4.2 running, a statement for 2.4.2 ends here and one for 2.4.1 at the next test.
    if (statement->version == build.version)
        return UpdateOutcome{UpdateError::SameVersion, detail};
    if (!isNewerVersion(statement->version, build.version))
        return UpdateOutcome{UpdateError::NotNewer, detail};
    if (statement->size > UpdateFiles::archiveLimit)
        return UpdateOutcome{UpdateError::TooLarge,
                             QStringLiteral("the statement names an archive of %1 bytes").arg(statement->size)};
    return UpdateOutcome();
}

UpdateOutcome installUpdate(const QString &launcherFolder, const UpdateStatement &statement, qint64 archiveSize,
                            const QByteArray &archiveSha256, const QString &launcherProgram)
{
    // The caller measures both figures, and they must belong to the file at archivePath, since
    // that is the one extracted below.
    if (archiveSize != statement.size || archiveSha256 != statement.sha256)
        return UpdateOutcome{UpdateError::ArchiveMismatch,
                             QStringLiteral("the archive has %1 bytes with SHA-256 %2; the statement says %3 bytes "
                                            "with SHA-256 %4")
                                 .arg(archiveSize)
                                 .arg(QString::fromLatin1(archiveSha256.toHex()))
                                 .arg(statement.size)
                                 .arg(QString::fromLatin1(statement.sha256.toHex()))};
    const QString archivePath = UpdateFolder::archivePath(launcherFolder);
    // Extraction has to succeed as a whole before the replacement starts; a failure returns here,
    // with install() never called.
    const UpdateOutcome staged = stageArchive(archivePath, UpdateFolder::stagingPath(launcherFolder), launcherFolder);
    if (!staged.succeeded())
        return staged;
    LauncherReplacement replacement(launcherFolder);
    const UpdateOutcome installed = replacement.install(launcherProgram);
    QString error;
    // The new launcher stands; a list that could not follow only leaves files to the next update.
    if (installed.succeeded() && !UninstallList::add(launcherFolder, replacement.installedFiles(), &error))
        qWarning().noquote() << "Updater: the uninstall list was not brought up to date:" << error;
    return installed;
}
