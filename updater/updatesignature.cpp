#include "updatesignature.h"

#include <QRegularExpression>

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr int publicKeySize = 32;
constexpr int signatureSize = 64;

struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct DigestContextFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

bool isValidUpdateSignature(const QByteArray &archive, const QByteArray &signature, const QByteArray &publicKeyHex)
{
    static const QRegularExpression keyPattern(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (signature.size() != signatureSize || !keyPattern.match(QString::fromLatin1(publicKeyHex)).hasMatch())
        return false;
    const QByteArray rawKey = QByteArray::fromHex(publicKeyHex);
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(rawKey.constData()), publicKeySize));
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(archive.constData()),
                            size_t(archive.size()))
           == 1;
}
