#include "updateoutcomerecord.h"
#include "updatefolder.h"

#include "atomicsave.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// A record is a few hundred bytes; anything far larger is not one.
constexpr qint64 largestRecord = 64 * 1024;

const char *const resultNames[] = {"installed", "refused", "failed"};

} // namespace

QString UpdateOutcomeRecord::path(const QString &launcherFolder)
{
    return QDir(launcherFolder).filePath(QStringLiteral("launcherUpdate.outcome"));
}

bool UpdateOutcomeRecord::read(const QString &launcherFolder, UpdateOutcomeRecord *record)
{
    QFile file(path(launcherFolder));
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestRecord)
        return false;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    UpdateOutcomeRecord read;
    read.version = object.value(QStringLiteral("version")).toString();
    read.statement = object.value(QStringLiteral("statement")).toString();
    read.reason = object.value(QStringLiteral("reason")).toString();
    read.reported = object.value(QStringLiteral("reported")).toBool();
    const QString result = object.value(QStringLiteral("result")).toString();
    int index = 0;
    while (index < 3 && result != QLatin1String(resultNames[index]))
        ++index;
    if (index == 3 || !digest.match(read.statement).hasMatch())
        return false;
    read.result = Result(index);
    *record = read;
    return true;
}

bool UpdateOutcomeRecord::write(const QString &launcherFolder, QString *error) const
{
    const QJsonObject object{{QStringLiteral("version"), version},
                             {QStringLiteral("statement"), statement},
                             {QStringLiteral("result"), resultName()},
                             {QStringLiteral("reason"), reason},
                             {QStringLiteral("reported"), reported}};
    const QString recordPath = path(launcherFolder);
    const QString failure = saveFileAtomically(recordPath, QJsonDocument(object).toJson());
    if (failure.isEmpty())
        return true;
    *error = recordPath + QStringLiteral(": ") + failure;
    return false;
}

void UpdateOutcomeRecord::remove(const QString &launcherFolder)
{
    removeTree(path(launcherFolder));
}

QString UpdateOutcomeRecord::resultName() const
{
    return QLatin1String(resultNames[result]);
}
