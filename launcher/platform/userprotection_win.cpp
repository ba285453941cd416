/*
 * Has Windows encrypt a secret for the current user's account and keeps the result as base64 text
 * behind a marker, so this code holds no key of its own. Reading back checks the marker, decodes
 * the rest and lets Windows decrypt it; a missing marker or a failed call gives an empty result.
 */
#include "userprotection.h"

#include <windows.h>
#include <dpapi.h>

namespace {
const QString marker = QStringLiteral("prot1:");
}

bool isProtectedText(const QString &text)
{
    return text.startsWith(marker);
}

QString protectForUser(const QByteArray &secret)
{
    DATA_BLOB in{DWORD(secret.size()), reinterpret_cast<BYTE *>(const_cast<char *>(secret.constData()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return QString();
    const QByteArray blob(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    // Windows allocated this buffer and the caller must free it, which can happen only after the
    // copy above.
    LocalFree(out.pbData);
    return marker + QString::fromLatin1(blob.toBase64());
}

QByteArray unprotectForUser(const QString &text)
{
    if (!isProtectedText(text))
        return QByteArray();
    QByteArray blob = QByteArray::fromBase64(text.mid(marker.size()).toLatin1());
    DATA_BLOB in{DWORD(blob.size()), reinterpret_cast<BYTE *>(blob.data())};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return QByteArray();
    const QByteArray plain(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return plain;
}
