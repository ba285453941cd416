#pragma once

#include <QByteArray>
#include <QString>

// Ed25519 keys and signatures for launcher update archives. Every function returns false
// and sets *error to a sentence for the operator when it fails.
namespace UpdateSigner {
// Writes a new private key (PEM, readable only by its owner) to a file that must not exist yet.
bool createPrivateKey(const QString &privateKeyPath, QString *error);
// The 32-byte public key of a private key file, as 64 lowercase hex digits.
bool publicKeyHex(const QString &privateKeyPath, QString *hex, QString *error);
// Writes the 64-byte signature of the whole archive to signaturePath.
bool signFile(const QString &privateKeyPath, const QString &archivePath, const QString &signaturePath, QString *error);
}
