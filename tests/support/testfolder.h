#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// The environment a program gets from a player's session, not that of a test program.
QProcessEnvironment programEnvironment();

// Writes a file anywhere, making its folders; false when it could not be written whole.
bool writeFile(const QString &path, const QByteArray &content, bool executable = false);

// Lines as LOG.txt holds them: in the system's 8-bit code page, where characters it lacks
// become its substitute character (on Linux the code page is UTF-8 and nothing changes).
QStringList asLogged(const QStringList &lines);
QString asLogged(const QString &line);

// A copy of a program in folder, as a player's launcher folder holds it: with the file that
// makes a Linux launcher portable, unless told otherwise. The path of the copy.
QString placeProgram(const QString &program, const QString &folder, bool portable = true);

// A fresh folder that is the current directory, the home folder (with the XDG folders at their
// defaults below it) and the Wine prefix while it lives, and the launcher's portable folder, so
// the launcher's files and per-user files never touch the real ones.
class TestFolder
{
public:
    TestFolder();
    ~TestFolder();

    QString path() const;
    QString filePath(const QString &name) const;
    QByteArray read(const QString &name) const;
    void write(const QString &name, const QByteArray &content) const;
    // Lines of LOG.txt without their line ends.
    QStringList logLines() const;
    // True once LOG.txt holds the line, whole, within the time.
    bool waitForLogLine(const QString &line, int timeoutMs = 15000) const;

private:
    QTemporaryDir dir;
    QString previousDir;
    QByteArray previousHome;
    bool hadWinePrefix;
    QByteArray previousWinePrefix;
};
