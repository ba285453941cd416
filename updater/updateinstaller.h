#pragma once

#include "updateoutcome.h"

#include <QByteArray>
#include <QString>

// Writes the downloaded archive to its place in the launcher folder, completely or not at all usable.
UpdateOutcome saveUpdateArchive(const QString &launcherFolder, const QByteArray &archive);

// Installs the saved archive: reads it back from disk, checks its signature against the
// public key, extracts it into the staging folder and only then moves its files over the
// launcher's. Nothing in the launcher folder changes unless the whole archive is good.
UpdateOutcome installUpdate(const QString &launcherFolder, const QByteArray &signature, const QByteArray &publicKeyHex,
                            const QString &launcherProgram);
