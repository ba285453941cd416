#pragma once

#include <QByteArray>

// True when signature is the Ed25519 signature of the whole archive under the public key
// given as 64 hex digits. A malformed key or signature never verifies.
bool isValidUpdateSignature(const QByteArray &archive, const QByteArray &signature, const QByteArray &publicKeyHex);
