#include "updatesigning.h"

#include <QProcess>
#include <QStringList>

QString UpdateSigning::demoKeyPath()
{
    return QStringLiteral(DEMO_UPDATE_KEY);
}

int UpdateSigning::run(const QStringList &arguments, QByteArray *output)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(SIGNUPDATE_BINARY), arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = tool.readAll();
    return tool.exitCode();
}

bool UpdateSigning::sign(const QString &keyPath, const QString &archivePath)
{
    return run({QStringLiteral("sign"), keyPath, archivePath}) == 0;
}
