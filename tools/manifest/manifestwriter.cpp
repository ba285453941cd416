#include "manifestwriter.h"

#include "printabletext.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

constexpr int keySize = 16;
constexpr int blockSize = 16;
constexpr int maxFieldLength = 65535 / blockSize * blockSize;
const QByteArray magic = QByteArrayLiteral("KVTZ");
const QByteArray formatVersion = QByteArrayLiteral("2.2");
const char terminator = '\0';

QByteArray paddedToBlocks(const QByteArray &bytes)
{
    const int padded = (bytes.size() + blockSize - 1) / blockSize * blockSize;
    return bytes + QByteArray(padded - bytes.size(), '\0');
}

QByteArray encrypt(const QByteArray &plaintext, const QByteArray &key)
{
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  &EVP_CIPHER_CTX_free);
    QByteArray ciphertext(plaintext.size(), Qt::Uninitialized);
    int written = 0;
    if (!context
        || EVP_EncryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr,
                              reinterpret_cast<const unsigned char *>(key.constData()), nullptr)
               != 1
        || EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1
        || EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char *>(ciphertext.data()), &written,
                             reinterpret_cast<const unsigned char *>(plaintext.constData()), plaintext.size())
               != 1
        || written != plaintext.size())
        qFatal("manifest: AES-128-ECB encryption failed");
    return ciphertext;
}

void appendField(QByteArray &out, const QString &text, const QByteArray &key)
{
    // An empty text is the single zero byte, stored as it is; every other text is encrypted.
    const QByteArray payload = text.isEmpty() ? QByteArray(1, terminator) : encrypt(paddedToBlocks(text.toUtf8()), key);
    out.append(static_cast<char>(payload.size() >> 8));
    out.append(static_cast<char>(payload.size() & 0xFF));
    out.append(payload);
}

} // namespace

QString unreadableTextReason(const QString &text)
{
    if (text.contains(QChar(0)))
        return QStringLiteral("it contains a zero character");
    if (printableText(text) != text)
        return QStringLiteral("it contains a control, format, private-use or unassigned character");
    if (paddedToBlocks(text.toUtf8()).size() > maxFieldLength)
        return QStringLiteral("it is longer than a field holds");
    return QString();
}

QByteArray writeManifest(const QList<ManifestEntry> &entries, const QByteArray &signature, const QByteArray &key)
{
    QByteArray out = magic + signature;
    out += formatVersion + terminator;
    out += QByteArray::number(entries.size()) + terminator;
    out += QByteArray(5, '\0');
    out += key;
    out += QByteArray(7, '\0');
    for (const ManifestEntry &entry : entries) {
        appendField(out, entry.directory, key);
        appendField(out, entry.fileName, key);
        appendField(out, entry.downloadPath, key);
        appendField(out, entry.strictFlag, key);
        if (!entry.checksum.isEmpty())
            appendField(out, entry.checksum, key);
        appendField(out, QString(), key);
    }
    return out;
}

QByteArray freshManifestKey()
{
    QByteArray key(keySize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), keySize) != 1)
        return QByteArray();
    return key;
}
