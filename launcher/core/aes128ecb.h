#pragma once

#include <QByteArray>

// AES-128 in ECB mode: every 16-byte block decrypted on its own, nothing removed from the
// plaintext. A trailing partial block is dropped, since it cannot be decrypted without
// reading past the data. Empty when the key is not 16 bytes long.
QByteArray aes128EcbDecrypt(const QByteArray &ciphertext, const QByteArray &key);
