#include "launcheruserfiles.h"

#include <QStringList>

bool isLauncherUserFile(const QString &relativePath)
{
    static const QStringList names{QStringLiteral("settings.xml"),  QStringLiteral("LOG.txt"), QStringLiteral("LOG.old.txt"),
                                   QStringLiteral("news.png"),      QStringLiteral("user.key"),
                                   QStringLiteral("portable"),      QStringLiteral("UpdaterLOG.txt"),
                                   QStringLiteral("launcherFiles.txt")};
    QString path = relativePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.startsWith(QLatin1String("./")))
        path.remove(0, 2);
    // Windows finds a file under any case of its name.
    const QString topLevel = path.section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty);
    return names.contains(topLevel, Qt::CaseInsensitive)
           || topLevel.startsWith(QLatin1String("launcherUpdate."), Qt::CaseInsensitive);
}
