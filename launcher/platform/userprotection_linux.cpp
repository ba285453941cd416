#include "userprotection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

const QString marker = QStringLiteral("prot1:");
const QByteArray associatedData = QByteArrayLiteral("Tavrix settings");
constexpr int keySize = 32;
constexpr int nonceSize = 12;
constexpr int tagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

QString keyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Tavrix/user.key");
}

QByteArray readKey()
{
    QFile file(keyFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray key = file.read(keySize + 1);
    return key.size() == keySize ? key : QByteArray();
}

// The key file is created once with mode 0600 in a 0700 folder; O_EXCL keeps two
// launchers from writing different keys at the same moment.
QByteArray readOrCreateKey()
{
    const QByteArray existing = readKey();
    if (!existing.isEmpty())
        return existing;
    const QString path = keyFilePath();
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (!QDir().mkpath(QString::fromLocal8Bit(folder)))
        return QByteArray();
    ::chmod(folder.constData(), 0700);
    unsigned char key[keySize];
    if (RAND_bytes(key, keySize) != 1)
        return QByteArray();
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return readKey();
    const bool written = ::write(fd, key, keySize) == keySize;
    ::close(fd);
    return written ? QByteArray(reinterpret_cast<const char *>(key), keySize) : QByteArray();
}

auto bytes(QByteArray &data) { return reinterpret_cast<unsigned char *>(data.data()); }
auto bytes(const QByteArray &data) { return reinterpret_cast<const unsigned char *>(data.constData()); }

} // namespace

bool isProtectedText(const QString &text)
{
    return text.startsWith(marker);
}

QString protectForUser(const QByteArray &secret)
{
    const QByteArray key = readOrCreateKey();
    if (key.isEmpty())
        return QString();
    QByteArray nonce(nonceSize, '\0');
    if (RAND_bytes(bytes(nonce), nonceSize) != 1)
        return QString();
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray cipher(secret.size(), '\0');
    QByteArray tag(tagSize, '\0');
    int length = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) != 1
        || EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytes(associatedData), associatedData.size()) != 1
        || EVP_EncryptUpdate(ctx.get(), bytes(cipher), &length, bytes(secret), secret.size()) != 1
        || EVP_EncryptFinal_ex(ctx.get(), bytes(cipher) + length, &length) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, tag.data()) != 1)
        return QString();
    return marker + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

QByteArray unprotectForUser(const QString &text)
{
    if (!isProtectedText(text))
        return QByteArray();
    const QByteArray blob = QByteArray::fromBase64(text.mid(marker.size()).toLatin1(),
                                                   QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray key = readKey();
    if (key.isEmpty() || blob.size() < nonceSize + tagSize)
        return QByteArray();
    const QByteArray nonce = blob.left(nonceSize);
    const QByteArray cipher = blob.mid(nonceSize, blob.size() - nonceSize - tagSize);
    QByteArray tag = blob.right(tagSize);
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray plain(cipher.size(), '\0');
    int length = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) != 1
        || EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes(associatedData), associatedData.size()) != 1
        || EVP_DecryptUpdate(ctx.get(), bytes(plain), &length, bytes(cipher), cipher.size()) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + length, &length) != 1)
        return QByteArray();
    return plain;
}
