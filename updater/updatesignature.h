#pragma once

#include <QByteArray>

class QIODevice;

// True when signature is the Ed25519 signature of everything the archive holds from its
// current position on, under the public key given as 64 hex digits. The archive is read in
// pieces, never whole. A malformed key or signature, or a read error, never verifies.
bool isValidUpdateSignature(QIODevice &archive, const QByteArray &signature, const QByteArray &publicKeyHex);
