/*
 * Hashes files, opens new ones, moves them into place and measures free space. A replacement is
 * written through openPartialFile and then put in place by moveIntoPlace. Both names lie in one
 * folder, so the rename need not cross file systems.
 */
#include "fileutil.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

const QString partialFileName = QStringLiteral(".tavrix-part");

std::filesystem::path nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

QString fileMd5(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // OpenSSL's MD5 keeps pace with md5sum; Qt's is about a tenth slower.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
        return QString();
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 read = 0;
    while ((read = file.read(buffer.data(), buffer.size())) > 0) {
        if (EVP_DigestUpdate(context.get(), buffer.constData(), size_t(read)) != 1)
            return QString();
    }
    // The loop ends on 0 at the end of the file and on -1 after a read error; a hash of half a
    // file must not be returned.
    if (read < 0)
        return QString();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

QString directoryOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // "a/b.txt" gives "a/", while "b.txt" comes back whole.
    return slash < 0 ? path : path.left(slash + 1);
}

bool isExistingFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

QString partialFilePathFor(const QString &finalPath)
{
    // Targets in the same folder share this path, so only one of them can be written at a time.
    return QFileInfo(finalPath).path() + QLatin1Char('/') + partialFileName;
}

bool openNewFile(QFile &file, const QString &path)
{
    // Removing a link removes the link itself; the new file is then created, never opened.
    QFile::remove(path);
    file.setFileName(path);
    // NewOnly makes the open fail if something still stands at path, for example when the removal
    // failed.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

bool openPartialFile(QFile &file, const QString &finalPath)
{
    return openNewFile(file, partialFilePathFor(finalPath));
}

bool moveIntoPlace(const QString &from, const QString &to, QString &error)
{
    std::error_code code;
    // Unlike QFile::rename, this replaces an existing file at the target.
    std::filesystem::rename(nativePath(from), nativePath(to), code);
    if (code)
        error = QString::fromLocal8Bit(code.message().c_str());
    return !code;
}

qint64 diskSpaceShortfall(const QString &folder, qint64 bytesNeeded)
{
    const QStorageInfo storage(folder);
    if (!storage.isValid() || bytesNeeded <= 0)
        return 0;
    const qint64 available = storage.bytesAvailable();
    // With 10 bytes needed and 4 available the result is 6; a negative figure means the free space
    // is unknown.
    return available < 0 || available >= bytesNeeded ? 0 : bytesNeeded - available;
}
