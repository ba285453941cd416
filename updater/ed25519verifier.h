#pragma once

#include <QByteArray>

#include <memory>

struct evp_md_ctx_st;

// Checks an Ed25519 signature (RFC 8032, with OpenSSL's rules: S below the group order,
// R compared as encoded) over a message that is fed in pieces. OpenSSL checks Ed25519 only
// in one call over the whole message, which would hold an update archive in memory; the
// check itself needs a single pass of SHA-512, so it is done here on OpenSSL's big numbers.
// Everything it works on is public, so nothing needs to run in constant time.
class Ed25519Verifier
{
public:
    // publicKey: 32 bytes, signature: 64 bytes. Of the wrong size, they never verify.
    Ed25519Verifier(const QByteArray &publicKey, const QByteArray &signature);
    ~Ed25519Verifier();

    void addData(const char *data, qint64 size);
    // True when the signature holds for everything added.
    bool verify();

private:
    struct DigestFree {
        void operator()(evp_md_ctx_st *context) const;
    };

    const QByteArray publicKey;
    const QByteArray signature;
    std::unique_ptr<evp_md_ctx_st, DigestFree> digest;
    bool usable = false;
};
