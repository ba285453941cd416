#pragma once

#include <QByteArray>
#include <QString>

struct UpdateStatement;

// Ed25519 keys and signed statements for launcher updates. Every function returns false and
// sets *error to a sentence for the operator when it fails.
namespace UpdateSigner {
// Writes a new private key (PEM, readable only by its owner) to a file that must not exist yet.
bool createPrivateKey(const QString &privateKeyPath, QString *error);
// The 32-byte public key of a private key file, as 64 lowercase hex digits.
bool publicKeyHex(const QString &privateKeyPath, QString *hex, QString *error);
// The 64-byte signature of message.
bool sign(const QString &privateKeyPath, const QByteArray &message, QByteArray *signature, QString *error);
// Writes a file completely or not at all.
bool writeFile(const QString &path, const QByteArray &content, QString *error);
}
