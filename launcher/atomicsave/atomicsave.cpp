#include "atomicsave.h"

#include "durablewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

constexpr int namingAttempts = 16;

// A name of its own beside the target: two saves of the same file never share it.
bool openTemporaryBeside(QFile &file, const QString &path)
{
    for (int attempt = 0; attempt < namingAttempts; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
        file.setFileName(path + QLatin1Char('.') + suffix + QStringLiteral(".saving"));
        // Unbuffered: a write the disk refuses fails at once, with the system's reason.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        if (!QFileInfo::exists(file.fileName()))
            return false;
    }
    return false;
}

// A disk that fills up takes part of a write without a word: the rest is written again,
// and that write fails with the reason.
bool writeWhole(QFile &file, const QByteArray &bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 taken = file.write(bytes.constData() + written, bytes.size() - written);
        if (taken <= 0)
            return false;
        written += taken;
    }
    return true;
}

QString givePermissions(QFile &file, const QString &path, SavedFileAccess access)
{
    QFileDevice::Permissions permissions;
    if (access == SavedFileAccess::OwnerOnly)
        permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    else if (const QFileInfo existing(path); existing.isFile() && !existing.isSymLink())
        permissions = existing.permissions();
    else
        return QString();
    return file.setPermissions(permissions) ? QString() : QStringLiteral("its permissions cannot be set: ") + file.errorString();
}

} // namespace

QString saveFileAtomically(const QString &path, const QByteArray &bytes, SavedFileAccess access)
{
    QFile temporary;
    if (!openTemporaryBeside(temporary, path))
        return QStringLiteral("a temporary file cannot be created beside it: ") + temporary.errorString();
    QString error = givePermissions(temporary, path, access);
    if (error.isEmpty() && !writeWhole(temporary, bytes))
        error = QStringLiteral("writing failed: ") + temporary.errorString();
    if (error.isEmpty() && !syncFileToDisk(temporary.handle(), error))
        error = QStringLiteral("it cannot be forced to the disk: ") + error;
    temporary.close();
    if (error.isEmpty() && temporary.error() != QFileDevice::NoError)
        error = QStringLiteral("writing failed: ") + temporary.errorString();
    if (error.isEmpty() && !renameOver(temporary.fileName(), path, error))
        error = QStringLiteral("it cannot replace the old file: ") + error;
    if (!error.isEmpty())
        QFile::remove(temporary.fileName());
    return error;
}
