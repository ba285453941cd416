#pragma once

#include <QByteArray>
#include <QString>

// Protects a small secret so that only the current user account can read it back.
// The stored text starts with "prot1:" and can never be mistaken for a hex digest.
bool isProtectedText(const QString &text);
// Empty when the secret could not be protected; the caller must not store it then.
QString protectForUser(const QByteArray &secret);
// Empty when the text was protected for another user or has been damaged.
QByteArray unprotectForUser(const QString &text);
