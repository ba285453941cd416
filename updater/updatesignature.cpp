/*
 * Checks an Ed25519 signature over a device's remaining data, fed to the verifier in pieces of up
 * to 1 MiB. Only reaching the end of the data leads to verify(); a malformed key or a failed read
 * returns false before that.
 */
#include "updatesignature.h"
#include "ed25519verifier.h"

#include <QIODevice>
#include <QRegularExpression>

namespace {

constexpr qint64 readChunk = 1 << 20;

} // namespace

bool isValidUpdateSignature(QIODevice &archive, const QByteArray &signature, const QByteArray &publicKeyHex)
{
    static const QRegularExpression keyPattern(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!keyPattern.match(QString::fromLatin1(publicKeyHex)).hasMatch())
        return false;
    Ed25519Verifier verifier(QByteArray::fromHex(publicKeyHex), signature);
    QByteArray chunk(int(readChunk), Qt::Uninitialized);
    for (;;) {
        const qint64 got = archive.read(chunk.data(), readChunk);
        if (got < 0)
            return false;
        if (got == 0)
            return verifier.verify();
        verifier.addData(chunk.constData(), got);
    }
}
