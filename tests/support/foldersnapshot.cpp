/*
 * Walks a folder tree into a map from relative path to content, so that two states can be compared
 * with ==.
 */
#include "foldersnapshot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

FolderSnapshot snapshotOf(const QString &folder)
{
    FolderSnapshot snapshot;
    const QDir root(folder);
    // Hidden and System bring in dot files and, on Unix, dangling links.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = root.relativeFilePath(info.filePath());
        // Tested first because isDir() follows links, and a link to a folder would be recorded as
        // a folder.
        if (info.isSymLink()) {
            snapshot.insert(relative, "-> " + QFile::encodeName(info.symLinkTarget()));
        } else if (info.isDir()) {
            snapshot.insert(relative, "<folder>");
        } else {
            QFile file(info.filePath());
            snapshot.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
        }
    }
    return snapshot;
}
