#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>

// Windows programs run by Wine for a Linux test: its own Wine prefix (the test folder's
// WINEPREFIX), booted once, and the environment a player's session gives them.
class WineSession
{
public:
    // Ends every program of the prefix, so the test folder can go.
    ~WineSession();

    // Empty when Wine is installed, else why the test cannot run.
    static QString missing();
    static QString program();
    // The loader of 64-bit programs: `wine` hands a 64-bit program to start.exe, in a process of
    // its own, once Wine's 32-bit part is installed; started by this loader, it runs in its process.
    static QString program64();
    QString prefix() const;

    // Creates the prefix; empty text on success, else what went wrong.
    QString boot();
#ifdef WINE_PREFIX_TEMPLATE
    // Creates the prefix as a copy of the suite's booted template, in a fraction of a boot's
    // time; empty text on success, else what went wrong.
    QString copyTemplate();
#endif
    QProcessEnvironment environment() const;

    // The Windows name of a host path, through the Z: drive of a fresh prefix.
    static QString windowsPath(const QString &hostPath);
    // Processes whose Windows command line starts with the program (a Windows path).
    static QList<qint64> processesOf(const QString &windowsProgram);

private:
    bool booted = false;
};
