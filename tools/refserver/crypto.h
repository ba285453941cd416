#pragma once

#include <string>

// SHA-1 of the bytes as 40 lowercase hex digits: the password digest the launcher sends.
std::string sha1Hex(const std::string &bytes);

// `count` bytes from the system's random source, as 2 * count lowercase hex digits.
std::string randomHex(int count);

// A slow, salted hash for storing a secret: PBKDF2-HMAC-SHA256, as hex digits.
std::string storedSecretHash(const std::string &secret, const std::string &salt);

// Comparison whose time does not depend on where the texts differ.
bool sameSecret(const std::string &a, const std::string &b);
