#include "manifesttool.h"

#include <QProcess>

ManifestToolRun runManifestTool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(MANIFEST_BINARY), arguments);
    ManifestToolRun run;
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit) {
        tool.kill();
        tool.waitForFinished();
        run.errors = QStringLiteral("the manifest tool did not finish");
        return run;
    }
    run.exitCode = tool.exitCode();
    run.output = QString::fromLocal8Bit(tool.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(tool.readAllStandardError());
    return run;
}

QString buildManifest(const QString &folder, const QString &output, const QStringList &options)
{
    const ManifestToolRun run = runManifestTool(options + QStringList{folder, output});
    if (run.exitCode == 0)
        return QString();
    return run.errors.isEmpty() ? QStringLiteral("exit code %1").arg(run.exitCode) : run.errors;
}
