#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// What a replacement of the launcher's files is about to do, written in one piece before its
// first change: the folders it creates and the files it moves, in the order it moves them,
// each with whether an old file of that name is replaced. Paths are relative to the
// launcher folder, "/"-separated.
struct ReplacementJournal {
    struct File {
        QString path;
        bool replacesOld = false;
    };

    QStringList createdFolders;
    QVector<File> files;

    // Written completely or not at all; false with the reason in *error.
    bool write(const QString &journalPath, QString *error) const;
    // False with the reason in *error when the file cannot be read or is no journal of this
    // kind, or names a path that leaves the launcher folder.
    static bool read(const QString &journalPath, ReplacementJournal *journal, QString *error);
};
