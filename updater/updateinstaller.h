#pragma once

#include "updateoutcome.h"

#include <QByteArray>
#include <QString>

// Installs the downloaded archive: checks its signature against the public key on the very
// bytes on disk that will be extracted, extracts it into the staging folder and only then
// replaces the launcher's files, all or nothing. Nothing in the launcher folder changes unless
// the whole archive is good.
UpdateOutcome installUpdate(const QString &launcherFolder, const QByteArray &signature, const QByteArray &publicKeyHex,
                            const QString &launcherProgram);
