#include "userprotection.h"

#include "atomicsave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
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

enum class KeyState { Missing, Valid, Damaged };

// A key file that exists but does not hold exactly one key (cut short by a crash, say, or
// not a file) is damaged: it protects nothing and is replaced at the next protection.
KeyState readKey(QByteArray &key)
{
    const QByteArray path = QFile::encodeName(keyFilePath());
    struct stat status {};
    if (::stat(path.constData(), &status) != 0) {
        // A link that leads nowhere is there all the same, and in the way of a new key.
        struct stat link {};
        return errno == ENOENT && ::lstat(path.constData(), &link) != 0 ? KeyState::Missing : KeyState::Damaged;
    }
    QFile file(keyFilePath());
    if (!S_ISREG(status.st_mode) || !file.open(QIODevice::ReadOnly))
        return KeyState::Damaged;
    key = file.read(keySize + 1);
    return key.size() == keySize ? KeyState::Valid : KeyState::Damaged;
}

bool syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The key is written whole to a temporary file (mode 0600 from the start) and only then
// given its name, so a crash leaves the old file or the new one, never a part. A new key
// takes the name only if it is still free, so two launchers never use different keys; a
// damaged one is replaced. False when the key was not stored.
bool storeKey(const QByteArray &key, const QByteArray &folder, KeyState state)
{
    if (state == KeyState::Damaged)
        return saveFileAtomically(keyFilePath(), key, SavedFileAccess::OwnerOnly).isEmpty();
    const QByteArray path = QFile::encodeName(keyFilePath());
    QByteArray temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const bool written = ::write(fd, key.constData(), size_t(key.size())) == key.size() && ::fsync(fd) == 0;
    ::close(fd);
    bool stored = false;
    if (written) {
        stored = ::link(temporary.constData(), path.constData()) == 0;
        // A file system without hard links still gets the key, by a rename.
        if (!stored && errno != EEXIST)
            stored = ::rename(temporary.constData(), path.constData()) == 0;
    }
    ::unlink(temporary.constData());
    return stored && syncFolder(folder);
}

// The key file lives with mode 0600 in a 0700 folder of the user's config folder.
QByteArray readOrCreateKey()
{
    QByteArray existing;
    const KeyState state = readKey(existing);
    if (state == KeyState::Valid)
        return existing;
    const QByteArray folder = QFile::encodeName(QFileInfo(keyFilePath()).absolutePath());
    if (!QDir().mkpath(QFile::decodeName(folder)))
        return QByteArray();
    ::chmod(folder.constData(), 0700);
    QByteArray key(keySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), keySize) != 1)
        return QByteArray();
    if (storeKey(key, folder, state))
        return key;
    // Another launcher created it first: its key is the one.
    return readKey(existing) == KeyState::Valid ? existing : QByteArray();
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
    QByteArray key;
    if (readKey(key) != KeyState::Valid || blob.size() < nonceSize + tagSize)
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
