#pragma once

#include <QByteArray>
#include <QString>

// Runs the real signupdate tool (path from SIGNUPDATE_BINARY) for tests.
namespace UpdateSigning {
// The demo key pair that a default build of the updater trusts.
QString demoKeyPath();
// Exit code of signupdate with the arguments; its output goes to *output when given.
int run(const QStringList &arguments, QByteArray *output = nullptr);
// Signs archivePath with the key file into archivePath + ".sig"; false when the tool fails.
bool sign(const QString &keyPath, const QString &archivePath);
}
