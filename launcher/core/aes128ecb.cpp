/*
 * Decrypts whole blocks in a single OpenSSL call and returns an empty array on any failure, so
 * callers never see partly decrypted data.
 */
#include "aes128ecb.h"

#include <openssl/evp.h>

#include <memory>

QByteArray aes128EcbDecrypt(const QByteArray &ciphertext, const QByteArray &key)
{
    constexpr int blockSize = 16;
    // Integer division rounds down: 35 bytes give 2 blocks, so 32 bytes are decrypted.
    const int wholeBlocks = ciphertext.size() / blockSize * blockSize;
    if (key.size() != blockSize || wholeBlocks == 0)
        return QByteArray();

    // The deleter frees the context on every return path.
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  &EVP_CIPHER_CTX_free);
    if (!context
        || EVP_DecryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr,
                              reinterpret_cast<const unsigned char *>(key.constData()), nullptr)
               != 1)
        return QByteArray();
    // The producer pads with zero bytes; those are for the reader to drop, not the cipher.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);

    QByteArray plaintext(wholeBlocks, Qt::Uninitialized);
    int written = 0;
    // With padding off, the update holds no block back, so all bytes come out here and no final
    // call is needed.
    if (EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char *>(plaintext.data()), &written,
                          reinterpret_cast<const unsigned char *>(ciphertext.constData()), wholeBlocks)
            != 1
        || written != wholeBlocks)
        return QByteArray();
    return plaintext;
}
