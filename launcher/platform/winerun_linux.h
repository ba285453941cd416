#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What one Wine program said and how it ended.
struct WineRun {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    // Standard output and error together, its last bytes only.
    QByteArray output;
    QString error;
};

// Runs wine with the arguments and waits for its end in a nested event loop, so the window
// stays live; a run that outlasts timeoutMs is killed.
WineRun runWine(const QString &wine, const QStringList &arguments, const QProcessEnvironment &environment,
                int timeoutMs);

// Ends the Wine server of the environment's prefix, and so whatever still runs there; the
// server of a Wine build lies beside its wine, the system's is on the search path.
void stopWineServer(const QString &wine, const QProcessEnvironment &environment);
