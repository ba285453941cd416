#pragma once

#include <QString>
#include <QStringList>

// What an operator publishes for one platform: the archive, and beside it the statement that
// describes it and the statement's signature.
namespace UpdatePublishing {
// Checks the archive as the updater will (entries, per-user files, sizes), then writes
// launcherUpdate.txt and launcherUpdate.txt.sig beside it. *lines tell what was written.
bool sign(const QString &privateKeyPath, const QString &archivePath, const QString &platform, const QString &version,
          const QString &releaseType, QStringList *lines, QString *error);
// Checks a published update as an updater with this public key would, and says in *lines
// what each check found. True when every launcher of the statement's platform and channel
// that is older than its version would install it.
bool verify(const QString &statementPath, const QString &signaturePath, const QString &archivePath,
            const QString &publicKeyHex, QStringList *lines);
}
