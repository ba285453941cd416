/*
 * Makes Ed25519 private keys as PEM files, derives their public half, signs byte arrays and writes
 * files, with OpenSSL's EVP calls doing the cryptography. Reading the public key and signing both
 * begin in loadPrivateKey, which takes the PEM text from readWholeFile and refuses other key
 * types. No key object is kept between calls: each one loads the file again. The helper that meets
 * a failure words the error, and its callers pass that on unchanged.
 */
#include "updatesigner.h"

#include <QFile>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

// These deleters let unique_ptr release OpenSSL objects on every early return. unique_ptr skips
// the deleter for a null pointer, so a failed allocation needs no extra branch.
struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct KeyContextFree {
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
};
struct DigestContextFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

bool readWholeFile(const QString &path, QByteArray *content, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *content = file.readAll();
    // readAll returns whatever it got even when reading breaks off, so only the error state tells
    // a short read from a complete file.
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

Key loadPrivateKey(const QString &path, QString *error)
{
    QByteArray pem;
    if (!readWholeFile(path, &pem, error))
        return nullptr;
    // The memory BIO reads pem's bytes in place instead of copying them, so pem has to outlive
    // bio.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    // Other key types, RSA for example, parse without error. The type is checked because the
    // callers rely on a 32-byte public key and a 64-byte signature.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        *error = QStringLiteral("%1 is not an Ed25519 private key made by \"signupdate keygen\".").arg(path);
        return nullptr;
    }
    return key;
}

} // namespace

bool UpdateSigner::createPrivateKey(const QString &privateKeyPath, QString *error)
{
    std::unique_ptr<EVP_PKEY_CTX, KeyContextFree> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY *generated = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &generated) != 1) {
        *error = QStringLiteral("OpenSSL could not make an Ed25519 key.");
        return false;
    }
    // From here the key is owned; until keygen succeeds there is nothing to free.
    Key key(generated);
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase are passed, so the PEM text is unencrypted and the file's
    // permissions alone restrict who reads it.
    if (PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        *error = QStringLiteral("OpenSSL could not encode the key.");
        return false;
    }
    char *pemData = nullptr;
    // pemData points into the BIO's own buffer, so bio must live until the write below is done.
    const long pemSize = BIO_get_mem_data(bio.get(), &pemData);

    // Never overwrite a key: archives signed with it could no longer be replaced by the operator.
    QFile file(privateKeyPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = QStringLiteral("Cannot create %1 (it must not exist yet): %2").arg(privateKeyPath, file.errorString());
        return false;
    }
    // Restricted before the key is written, so it is never readable by others.
    const bool restricted = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The && order keeps the key off the disk when restricting failed. flush pushes Qt's buffer
    // out, so that a full disk shows up here.
    const bool written = restricted && file.write(pemData, pemSize) == pemSize && file.flush();
    file.close();
    if (!written) {
        *error = QStringLiteral("Cannot write %1: %2").arg(privateKeyPath, file.errorString());
        // A partial file left behind would make the next attempt fail at NewOnly.
        file.remove();
        return false;
    }
    return true;
}

bool UpdateSigner::publicKeyHex(const QString &privateKeyPath, QString *hex, QString *error)
{
    const Key key = loadPrivateKey(privateKeyPath, error);
    if (!key)
        return false;
    QByteArray raw(32, '\0');
    // In and out value: the buffer's capacity going in, the bytes written coming out.
    size_t size = raw.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &size) != 1
        || size != size_t(raw.size())) {
        *error = QStringLiteral("OpenSSL could not read the public key of %1.").arg(privateKeyPath);
        return false;
    }
    *hex = QString::fromLatin1(raw.toHex());
    return true;
}

bool UpdateSigner::sign(const QString &privateKeyPath, const QByteArray &message, QByteArray *signature, QString *error)
{
    const Key key = loadPrivateKey(privateKeyPath, error);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    signature->fill('\0', 64);
    size_t size = signature->size();
    // The digest argument is null because Ed25519 does its own hashing, and the message goes in
    // with one call because OpenSSL offers no piecewise signing for it.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature->data()), &size,
                          reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
               != 1
        || size != size_t(signature->size())) {
        *error = QStringLiteral("OpenSSL could not sign the statement.");
        return false;
    }
    return true;
}

bool UpdateSigner::writeFile(const QString &path, const QByteArray &content, QString *error)
{
    // QSaveFile writes to a temporary file that commit renames. Returning before that discards it
    // and leaves an existing file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
