/*
 * Writes and reads the fixed text of an update statement, verifies its signature with OpenSSL and
 * compares versions. text() and parse() share the header and the key list, so both keep the same
 * lines in the same order. parse() judges the form alone; whether the values suit a given build is
 * left to its caller, as is the call to isSignedBy.
 */
#include "updatestatement.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVector>

#include <openssl/evp.h>

#include <memory>

namespace {

const QByteArray header = QByteArrayLiteral("Tavrix launcher update 1");
// The order is part of the signed format: text() and parse() pair these keys with their values by
// index, so the values arrays there must follow it.
const char *const keys[] = {"product", "platform", "version", "release", "size", "sha256"};

bool matches(const char *pattern, const QString &text)
{
    return QRegularExpression(QLatin1String(pattern)).match(text).hasMatch();
}

// The three numbers of a well-formed version; empty otherwise.
QVector<qulonglong> versionNumbers(const QString &version)
{
    if (!isWellFormedVersion(version))
        return {};
    // Each part has at most nine digits once the version is well formed, so toULongLong cannot
    // overflow.
    QVector<qulonglong> numbers;
    for (const QString &part : version.split(QLatin1Char('.')))
        numbers.append(part.toULongLong());
    return numbers;
}

struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct DigestFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

QByteArray UpdateStatement::text() const
{
    const QString values[] = {product, platform, version, releaseType, QString::number(size),
                              QString::fromLatin1(sha256.toHex())};
    QByteArray text = header + '\n';
    for (int i = 0; i < 6; ++i)
        text += QByteArray(keys[i]) + ": " + values[i].toUtf8() + '\n';
    return text;
}

bool UpdateStatement::parse(const QByteArray &text, UpdateStatement *statement, QString *error)
{
    // An empty text is refused here too, as it does not end in a line feed.
    if (text.size() > UpdateFiles::statementLimit || !text.endsWith('\n')) {
        *error = QStringLiteral("the update statement is not a text of at most %1 bytes ending in a line feed")
                     .arg(UpdateFiles::statementLimit);
        return false;
    }
    // The last line feed is cut off first, since split would otherwise add an empty eighth part;
    // the header and six values make seven.
    const QList<QByteArray> lines = text.left(text.size() - 1).split('\n');
    if (lines.size() != 7 || lines[0] != header) {
        *error = QStringLiteral("the update statement does not have the form of one");
        return false;
    }
    QStringList values;
    for (int i = 0; i < 6; ++i) {
        const QByteArray prefix = QByteArray(keys[i]) + ": ";
        if (!lines[i + 1].startsWith(prefix)) {
            *error = QStringLiteral("line %1 of the update statement is not \"%2\"").arg(i + 2).arg(keys[i]);
            return false;
        }
        values.append(QString::fromUtf8(lines[i + 1].mid(prefix.size())));
    }
    // Values are gathered in a local statement, so the caller's one stays untouched when a check
    // below fails.
    UpdateStatement read;
    read.product = values[0];
    read.platform = values[1];
    read.version = values[2];
    read.releaseType = values[3];
    bool sizeIsNumber = false;
    read.size = values[4].toLongLong(&sizeIsNumber);
    read.sha256 = QByteArray::fromHex(values[5].toLatin1());
    // The size and hash are matched as text as well, because the conversions are lenient:
    // toLongLong accepts a leading "+" and fromHex skips characters that are no hex digits. Twelve
    // digits at most also keep the size well within qint64.
    if (read.product.isEmpty() || !isWellFormedPlatform(read.platform) || !isWellFormedVersion(read.version)
        || !isWellFormedReleaseType(read.releaseType) || !sizeIsNumber || !matches("^[0-9]{1,12}$", values[4])
        || !matches("^[0-9a-f]{64}$", values[5])) {
        *error = QStringLiteral("the update statement holds a malformed value");
        return false;
    }
    *statement = read;
    return true;
}

bool isSignedBy(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKeyHex)
{
    if (!matches("^[0-9A-Fa-f]{64}$", QString::fromLatin1(publicKeyHex)) || signature.size() != UpdateFiles::signatureSize)
        return false;
    const QByteArray publicKey = QByteArray::fromHex(publicKeyHex);
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()), size_t(publicKey.size())));
    // Ed25519 does its own hashing, so the init call gets no digest, and the message is verified
    // in a single call. Only a result of 1 means a match; errors can give 0 or a negative value.
    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    return key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
           && EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                               size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                               size_t(message.size()))
                  == 1;
}

bool isNewerVersion(const QString &candidate, const QString &current)
{
    const QVector<qulonglong> next = versionNumbers(candidate);
    const QVector<qulonglong> now = versionNumbers(current);
    // Vectors compare number by number from the left, so 2.10.0 is newer than 2.9.5 because 10 >
    // 9, where a text comparison would say the opposite.
    return !next.isEmpty() && !now.isEmpty() && next > now;
}

bool isWellFormedVersion(const QString &version)
{
    // Leading zeros are refused, so one version has one spelling: "2.04.2" does not match, "2.0.2"
    // does.
    return matches("^(0|[1-9][0-9]{0,8})\\.(0|[1-9][0-9]{0,8})\\.(0|[1-9][0-9]{0,8})$", version);
}

bool isWellFormedPlatform(const QString &platform)
{
    // The part before the hyphen starts with a letter and takes no underscore; the part after it
    // may, as in "linux-x86_64".
    return matches("^[a-z][a-z0-9]*-[a-z0-9_]+$", platform);
}

bool isWellFormedReleaseType(const QString &releaseType)
{
    return matches("^[A-Za-z_][A-Za-z0-9_.-]*$", releaseType);
}
