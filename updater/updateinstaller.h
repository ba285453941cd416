#pragma once

#include "updateoutcome.h"
#include "updatestatement.h"

#include <QByteArray>
#include <QString>

// The build an update is checked against: the one that runs.
struct RunningBuild {
    QString platform;
    QString version;
    QString releaseType;
    QByteArray publicKeyHex;
};

// Accepts a downloaded statement only when it is signed with the build's key, well formed,
// and describes a newer build of this product for this platform and release channel.
UpdateOutcome checkStatement(const QByteArray &text, const QByteArray &signature, const RunningBuild &build,
                             UpdateStatement *statement);

// Installs the downloaded archive: only when its size and SHA-256 (taken as it downloaded) are
// those of the statement, it is extracted into the staging folder and only then replaces the
// launcher's files, all or nothing. Nothing in the launcher folder changes unless the whole
// archive is good.
UpdateOutcome installUpdate(const QString &launcherFolder, const UpdateStatement &statement, qint64 archiveSize,
                            const QByteArray &archiveSha256, const QString &launcherProgram);
