/*
 * Gives tests a temporary folder to work in and helpers to place files and programs there.
 * TestFolder redirects the process-wide current directory, environment variables and launcher
 * folders in its constructor, so it must exist before the code under test looks up its paths, and
 * two of them must end in reverse order of their creation.
 */
#include "testfolder.h"

#include <QTest>

#include "launcherfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

bool writeFile(const QString &path, const QByteArray &content, bool executable)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    file.close();
    // The executable bits are added to the permissions the file already has, so its other rights
    // stay as they were.
    if (executable)
        return file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

QString asLogged(const QString &line)
{
    // The round trip through the 8-bit code page loses the same characters as writing the log and
    // reading it back does, so the result can be compared with logLines().
    return QString::fromLocal8Bit(line.toLocal8Bit());
}

QStringList asLogged(const QStringList &lines)
{
    QStringList result;
    for (const QString &line : lines)
        result.append(asLogged(line));
    return result;
}

QString placeProgram(const QString &program, const QString &folder, bool portable)
{
    const QString copy = folder + QLatin1Char('/') + QFileInfo(program).fileName();
    QDir().mkpath(folder);
    // QFile::copy() does not overwrite, so an earlier copy has to go first.
    QFile::remove(copy);
    if (!QFile::copy(program, copy))
        return QString();
    if (portable && !writeFile(folder + QStringLiteral("/portable"), QByteArray()))
        return QString();
    return copy;
}

QProcessEnvironment programEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt Test sets this variable in its own process; a child that inherited it would take itself
    // for part of a test.
    environment.remove(QStringLiteral("QT_QTESTLIB_RUNNING"));
    return environment;
}

TestFolder::TestFolder()
    : previousDir(QDir::currentPath())
    , previousHome(qgetenv("HOME"))
    , hadWinePrefix(qEnvironmentVariableIsSet("WINEPREFIX"))
    , previousWinePrefix(qgetenv("WINEPREFIX"))
{
    QDir::setCurrent(dir.path());
    qputenv("HOME", QFile::encodeName(dir.path()));
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        qunsetenv(variable);
    setLauncherFolders(portableFolders(dir.path()));
    const QString runtime = dir.path() + QStringLiteral("/.run");
    QDir().mkpath(runtime);
    // The XDG rules ask for a runtime folder that only its owner can access, and Qt checks this.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("WINEPREFIX", QFile::encodeName(dir.path() + QStringLiteral("/wineprefix")));
}

TestFolder::~TestFolder()
{
    // This body runs before the member dir removes the folder, so the process has left it by then;
    // Windows does not delete a current directory.
    QDir::setCurrent(previousDir);
    qputenv("HOME", previousHome);
    if (hadWinePrefix)
        qputenv("WINEPREFIX", previousWinePrefix);
    else
        qunsetenv("WINEPREFIX");
}

QString TestFolder::path() const
{
    return dir.path();
}

QString TestFolder::filePath(const QString &name) const
{
    return dir.filePath(name);
}

QByteArray TestFolder::read(const QString &name) const
{
    QFile file(filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestFolder::write(const QString &name, const QByteArray &content) const
{
    QFile file(filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

bool TestFolder::waitForLogLine(const QString &line, int timeoutMs) const
{
    // qWaitFor() keeps the event loop running between its looks at the file, so code under test in
    // this process can go on and write the line.
    return QTest::qWaitFor([&] { return logLines().contains(line); }, timeoutMs);
}

QStringList TestFolder::logLines() const
{
    // The log has the system's line ends: a line end of the other system stays visible.
#ifdef Q_OS_WIN
    const QString lineEnd = QStringLiteral("\r\n");
#else
    const QString lineEnd = QStringLiteral("\n");
#endif
    QString text = QString::fromLocal8Bit(read(QStringLiteral("LOG.txt")));
    // The last line end would give an extra empty entry: "a\nb\n" becomes "a" and "b". Empty text
    // is handled apart because split() would turn it into one empty line.
    if (text.endsWith(lineEnd))
        text.chop(lineEnd.size());
    return text.isEmpty() ? QStringList() : text.split(lineEnd);
}
