#pragma once

#include <QString>
#include <QStringList>

// Runs the real manifest builder, as a server operator would.
struct ManifestToolRun
{
    int exitCode = -1;
    QString output;
    QString errors;
};

ManifestToolRun runManifestTool(const QStringList &arguments);
// Builds the manifest of folder into output; empty text on success, else the tool's errors.
QString buildManifest(const QString &folder, const QString &output, const QStringList &options = {});
