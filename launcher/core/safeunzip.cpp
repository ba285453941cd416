#include "safeunzip.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

namespace {

// Unix file types in the upper half of an entry's external attributes; 0 when the
// archiver gave none.
const quint32 fileTypeMask = 0170000;
const quint32 regularFileType = 0100000;
const quint32 directoryType = 0040000;
const int chunkSize = 1 << 20;
const QString partSuffix = QStringLiteral(".unpacking");

quint32 unixMode(const QuaZipFileInfo64 &info)
{
    return info.externalAttr >> 16;
}

// Why an entry may not be unpacked; empty when it may.
QString entryProblem(const QuaZipFileInfo64 &info)
{
    const QString &name = info.name;
    if (name.isEmpty())
        return QStringLiteral("it has no name");
    const quint32 type = unixMode(info) & fileTypeMask;
    if (type != 0 && type != regularFileType && type != directoryType)
        return QStringLiteral("it is a symbolic link or another special file");
    const bool driveLetter = name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter();
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || driveLetter)
        return QStringLiteral("its name is absolute");
    // Both separators count: the archive may come from either kind of system.
    if (QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QStringLiteral("its name leads out of the folder");
    return QString();
}

QString entryError(const QuaZipFileInfo64 &info, const QString &what)
{
    return QStringLiteral("entry \"%1\": %2").arg(info.name, what);
}

std::filesystem::path nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Replaces target with the finished file in one step, as the file system's rename does.
bool replaceWith(const QString &part, const QString &target, QString &error)
{
    std::error_code code;
    std::filesystem::rename(nativePath(part), nativePath(target), code);
    if (code)
        error = QString::fromLocal8Bit(code.message().c_str());
    return !code;
}

// Copies the entry's content to output; false with the reason when it breaks off.
bool copyEntry(QuaZipFile &entry, QFile &output, const QuaZipFileInfo64 &info, QString &error)
{
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 count = entry.read(buffer.data(), chunkSize);
        if (count < 0) {
            error = entryError(info, QStringLiteral("is damaged"));
            return false;
        }
        if (count == 0)
            break;
        if (output.write(buffer.constData(), count) != count) {
            error = entryError(info, QStringLiteral("cannot write %1: %2").arg(output.fileName(), output.errorString()));
            return false;
        }
    }
    entry.close();
    if (entry.getZipError() != UNZ_OK) {
        error = entryError(info, QStringLiteral("is damaged (its checksum differs)"));
        return false;
    }
    if (unixMode(info) & 0777)
        output.setPermissions(info.getPermissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!output.flush()) {
        error = entryError(info, QStringLiteral("cannot write %1: %2").arg(output.fileName(), output.errorString()));
        return false;
    }
    return true;
}

// Unpacks the archive's current entry beside path and renames it into place when whole.
// Nothing is synced to disk: the launcher verifies game files by their checksums anyway,
// and a sync per file would double the time of a large installation.
bool extractCurrentEntry(QuaZip &zip, const QuaZipFileInfo64 &info, const QString &path, QString &error)
{
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly)) {
        error = entryError(info, QStringLiteral("cannot be read (error %1)").arg(entry.getZipError()));
        return false;
    }
    // A part left by an interrupted run is never trusted: it is replaced, not followed.
    QFile output(path + partSuffix);
    output.remove();
    if (!output.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = entryError(info, QStringLiteral("cannot create %1: %2").arg(output.fileName(), output.errorString()));
        return false;
    }
    bool ok = copyEntry(entry, output, info, error);
    output.close();
    QString renameError;
    if (ok && !replaceWith(output.fileName(), path, renameError)) {
        error = entryError(info, QStringLiteral("cannot replace %1: %2").arg(path, renameError));
        ok = false;
    }
    if (!ok)
        output.remove();
    return ok;
}

} // namespace

SafeUnzipResult safeUnzip(const QString &archivePath, const QString &targetFolder)
{
    SafeUnzipResult result;
    QuaZip zip(archivePath);
    if (!zip.open(QuaZip::mdUnzip)) {
        result.error = QStringLiteral("cannot open the archive %1 (error %2)").arg(archivePath).arg(zip.getZipError());
        return result;
    }
    const QList<QuaZipFileInfo64> entries = zip.getFileInfoList64();
    if (zip.getZipError() != UNZ_OK) {
        result.error = QStringLiteral("cannot read the list of files of %1").arg(archivePath);
        return result;
    }
    for (const QuaZipFileInfo64 &info : entries) {
        const QString problem = entryProblem(info);
        if (!problem.isEmpty()) {
            result.error = QStringLiteral("refused, %1").arg(entryError(info, problem));
            return result;
        }
    }

    const QDir target(targetFolder);
    int index = 0;
    for (bool more = zip.goToFirstFile(); more && index < entries.size(); more = zip.goToNextFile(), ++index) {
        const QuaZipFileInfo64 &info = entries.at(index);
        const QString path = QDir::cleanPath(target.absoluteFilePath(info.name));
        const bool isFolder = info.name.endsWith(QLatin1Char('/'));
        const QString folder = isFolder ? path : QFileInfo(path).path();
        if (!QDir().mkpath(folder)) {
            result.error = entryError(info, QStringLiteral("cannot create the folder %1").arg(folder));
            return result;
        }
        if (isFolder)
            continue;
        if (!extractCurrentEntry(zip, info, path, result.error))
            return result;
        result.files.append(path);
    }
    if (zip.getZipError() != UNZ_OK) {
        result.error = QStringLiteral("cannot read %1 to its end (error %2)").arg(archivePath).arg(zip.getZipError());
        return result;
    }
    result.ok = true;
    return result;
}
