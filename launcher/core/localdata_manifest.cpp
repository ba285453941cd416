#include "localdata.h"

#include "aes128ecb.h"
#include "printabletext.h"

namespace {

// The bytes up to the first zero byte, as UTF-8; an invalid sequence becomes U+FFFD.
QString fieldText(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

} // namespace

QByteArray LocalData::takeBytes(const QByteArray &data, int &cursor, int count)
{
    if (count <= 0 || cursor < 0 || cursor >= data.size())
        return QByteArray();
    const int available = qMin(count, data.size() - cursor);
    const QByteArray bytes = data.mid(cursor, available);
    cursor += available;
    return bytes;
}

int LocalData::readFieldLength(const QByteArray &twoBytes)
{
    if (twoBytes.size() < 2)
        return 0;
    return static_cast<uchar>(twoBytes.at(0)) * 256 + static_cast<uchar>(twoBytes.at(1));
}

QString LocalData::readManifestField(const QByteArray &data, const QByteArray &key, int &cursor, bool &end)
{
    const QByteArray lengthBytes = takeBytes(data, cursor, 2);
    if (lengthBytes.size() < 2) {
        end = true;
        return QString();
    }
    const int length = readFieldLength(lengthBytes);
    if (length < 1)
        return QString();
    const QByteArray payload = takeBytes(data, cursor, length);
    // A field cut short is the end of what arrived: its text would be a fragment, and a
    // fragment read as an empty field would end a record that never ended.
    if (payload.size() < length) {
        end = true;
        return QString();
    }
    if (length == terminatorByte.size())
        return fieldText(payload);
    return printableText(fieldText(aes128EcbDecrypt(payload, key)));
}

bool LocalData::readHeaderText(const QByteArray &data, int &cursor, QString &text)
{
    const int terminator = data.indexOf(terminatorByte, cursor);
    if (cursor < 0 || terminator < 0)
        return false;
    text = QString::fromUtf8(takeBytes(data, cursor, terminator - cursor));
    cursor += terminatorByte.size();
    return true;
}

bool LocalData::readManifestHeader(const QByteArray &data, int &cursor, QString &fileCount, QByteArray &key)
{
    constexpr int keySize = 16;
    constexpr int reservedBeforeKey = 5;
    constexpr int reservedAfterKey = 7;

    cursor = 0;
    if (takeBytes(data, cursor, manifestMagic.size()) != manifestMagic)
        return false;
    if (takeBytes(data, cursor, manifestSignature.size()) != manifestSignature)
        return false;
    QString version;
    if (!readHeaderText(data, cursor, version) || version != manifestVersion)
        return false;
    QString count;
    if (!readHeaderText(data, cursor, count))
        return false;
    // A header cut short is as wrong as a bad signature: its key would be short or shifted.
    if (data.size() - cursor < reservedBeforeKey + keySize + reservedAfterKey)
        return false;
    cursor += reservedBeforeKey;
    key = takeBytes(data, cursor, keySize);
    cursor += reservedAfterKey;
    fileCount = QString::number(count.toInt());
    return true;
}
