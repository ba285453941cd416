#include "replacementjournal.h"

#include "atomicsave.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kind = QStringLiteral("tavrix launcher replacement");
constexpr int version = 1;
// A launcher has some hundred files; a journal far above that is not one of ours.
constexpr qint64 largestJournal = 16 << 20;

// A path that stays inside the folder it is relative to.
bool isInside(const QString &path)
{
    if (path.isEmpty() || path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

} // namespace

bool ReplacementJournal::write(const QString &journalPath, QString *error) const
{
    QJsonArray folderList;
    for (const QString &folder : createdFolders)
        folderList.append(folder);
    QJsonArray fileList;
    for (const File &file : files)
        fileList.append(QJsonObject{{QStringLiteral("path"), file.path}, {QStringLiteral("replaces"), file.replacesOld}});
    const QJsonObject journal{{QStringLiteral("kind"), kind},
                              {QStringLiteral("version"), version},
                              {QStringLiteral("folders"), folderList},
                              {QStringLiteral("files"), fileList}};
    const QString failure = saveFileAtomically(journalPath, QJsonDocument(journal).toJson());
    if (failure.isEmpty())
        return true;
    *error = journalPath + QStringLiteral(": ") + failure;
    return false;
}

bool ReplacementJournal::read(const QString &journalPath, ReplacementJournal *journal, QString *error)
{
    QFile input(journalPath);
    if (!input.open(QIODevice::ReadOnly)) {
        *error = journalPath + QStringLiteral(": ") + input.errorString();
        return false;
    }
    if (input.size() > largestJournal) {
        *error = journalPath + QStringLiteral(" is too large to be a journal");
        return false;
    }
    const QJsonObject object = QJsonDocument::fromJson(input.readAll()).object();
    *journal = ReplacementJournal();
    bool valid = object.value(QStringLiteral("kind")).toString() == kind
                 && object.value(QStringLiteral("version")).toInt() == version;
    for (const QJsonValue &folder : object.value(QStringLiteral("folders")).toArray()) {
        valid = valid && isInside(folder.toString());
        journal->createdFolders.append(folder.toString());
    }
    for (const QJsonValue &entry : object.value(QStringLiteral("files")).toArray()) {
        const File file{entry.toObject().value(QStringLiteral("path")).toString(),
                        entry.toObject().value(QStringLiteral("replaces")).toBool()};
        valid = valid && isInside(file.path);
        journal->files.append(file);
    }
    if (!valid)
        *error = journalPath + QStringLiteral(" is not a journal of a launcher replacement");
    return valid;
}
