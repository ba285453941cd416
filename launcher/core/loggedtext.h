#pragma once

#include <QString>

// Players send LOG.txt to the server staff, so it is public: whatever goes in passes here.

// Most characters one log line keeps; the rest of a longer text is dropped and replaced by
// " [cut: N more characters]", so a huge server text cannot swell the log.
constexpr int longestLoggedText = 4096;

// What a secret is logged as.
inline const QString secretMask = QStringLiteral("[secret]");

// A text of this run that must never be logged (the password digest, the sign-in token, the
// request address, ...): from now on each occurrence is logged as "[secret]". Texts shorter
// than four characters are ignored: they hide nothing and would mask ordinary words.
void addLogSecret(const QString &secret);

// The text with each secret of this run replaced by "[secret]".
QString maskedSecrets(QString text);

// The text as the log gets it: the secrets masked, then each control or line-breaking
// character written as an escape (\r, \n, \t, \x1b, \u2028, ...) so that one text is always
// one line, then cut to longestLoggedText.
QString loggedText(const QString &text);
