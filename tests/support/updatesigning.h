#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Signed launcher updates for tests: the real signupdate tool (path from SIGNUPDATE_BINARY) as
// an operator runs it, and statements it would refuse to sign, for what an attacker or a
// careless operator publishes.
namespace UpdateSigning {
// The demo key pair that a default build of the updater trusts.
QString demoKeyPath();
// The running build's version with its last number raised: what an update is.
QString newerVersion();
// What a statement says; by default a newer build of this one, for its own platform and channel.
struct Statement {
    QString product = QStringLiteral("Tavrix");
    QString platform;
    QString version;
    QString releaseType;
    Statement();
};
// Exit code of signupdate with the arguments; its output goes to *output when given.
int run(const QStringList &arguments, QByteArray *output = nullptr);
// `signupdate sign`: launcherUpdate.txt and launcherUpdate.txt.sig beside the archive.
bool sign(const QString &keyPath, const QString &archivePath, const Statement &statement = Statement());
// The statement text of the archive as it is on disk.
QByteArray statementOf(const QString &archivePath, const Statement &statement = Statement());
// Writes text as launcherUpdate.txt beside the archive and its signature with the key, with
// no check of what it says.
bool publishStatement(const QString &keyPath, const QString &archivePath, const QByteArray &text);
}
