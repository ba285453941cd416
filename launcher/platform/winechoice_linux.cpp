/*
 * Keeps the player's choice of Wine program and prefix in a small text file, lists the Wine builds
 * found on this computer, and settles which program is used. The environment's override comes
 * first, then the stored program, then a search for the usual names. A program that was asked for
 * but is not there is reported as missing, never replaced by another. No state is kept here
 * between calls: the environment, the file and the folders are read again each time.
 */
#include "winechoice_linux.h"

#include "atomicsave.h"
#include "launcherfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace {

const QByteArray programKey = QByteArrayLiteral("program=");
const QByteArray prefixKey = QByteArrayLiteral("prefix=");
const QByteArray ownPrefixValue = QByteArrayLiteral("own");
const QByteArray usualPrefixValue = QByteArrayLiteral("usual");
// A few lines; anything longer is not this file.
const qint64 longestChoiceFile = 64 * 1024;

QString dataHome()
{
    // An unset or relative value gives way to the default, so builds are never looked for below
    // the current folder.
    const QString value = qEnvironmentVariable("XDG_DATA_HOME");
    return QDir::isAbsolutePath(value) ? value : QDir::homePath() + QStringLiteral("/.local/share");
}

QString configHome()
{
    const QString value = qEnvironmentVariable("XDG_CONFIG_HOME");
    return QDir::isAbsolutePath(value) ? value : QDir::homePath() + QStringLiteral("/.config");
}

bool isProgram(const QString &path)
{
    const QFileInfo file(path);
    // Folders often carry the execute permission too, so that test alone would let them through.
    // Symbolic links are followed.
    return file.isFile() && file.isExecutable();
}

// A path is taken as it is, a bare name is looked up on the search path; empty when neither
// names an executable file.
QString executable(const QString &program)
{
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    // A relative path such as "./wine" is resolved against the current folder, so the result still
    // holds if that folder changes later.
    return isProgram(program) ? QFileInfo(program).absoluteFilePath() : QString();
}

// Each build below folder keeps its wine in <build>/<below>.
void addBuildsIn(QList<WineBuild> &builds, const QString &folder, const QString &nameFilter, const QString &below,
                 const QString &origin)
{
    const QDir dir(folder);
    // A folder that does not exist gives an empty list, so callers need not check for it; sorting
    // by name keeps the order steady between runs.
    for (const QString &build : dir.entryList({nameFilter}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString program = dir.filePath(build + QLatin1Char('/') + below);
        if (isProgram(program))
            builds.append({QDir::cleanPath(program), origin});
    }
}

} // namespace

QString wineChoiceFilePath()
{
    return launcherFolders().settingsFolder + QStringLiteral("/wine.conf");
}

WineChoice loadWineChoice()
{
    WineChoice choice;
    QFile file(wineChoiceFilePath());
    // A file that is missing, unreadable or too long counts as no choice, and the defaults of
    // WineChoice stand.
    if (!file.open(QIODevice::ReadOnly) || file.size() > longestChoiceFile)
        return choice;
    // Lines with other keys are skipped, and a later line overrides an earlier one with the same
    // key.
    for (QByteArray line : file.readAll().split('\n')) {
        line = line.trimmed();
        if (line.startsWith(programKey)) {
            const QString program = QString::fromUtf8(line.mid(programKey.size()));
            // "/opt/wine/bin/../bin/wine" becomes "/opt/wine/bin/wine"; a relative path or an
            // empty value means that no program is chosen.
            choice.program = QDir::isAbsolutePath(program) ? QDir::cleanPath(program) : QString();
        } else if (line.startsWith(prefixKey)) {
            choice.ownPrefix = line.mid(prefixKey.size()) == ownPrefixValue;
        }
    }
    return choice;
}

bool saveWineChoice(const WineChoice &choice, QString &error)
{
    // The file holds one value per line: a path "/a\nprefix=own" would be read back as the program
    // "/a" and a prefix setting.
    if (choice.program.contains(QLatin1Char('\n'))) {
        error = QStringLiteral("the Wine program's path holds a line break");
        return false;
    }
    const QString problem = makeLauncherFolders();
    if (!problem.isEmpty()) {
        error = problem;
        return false;
    }
    // On success this also clears whatever text the caller's error held before.
    error = saveFileAtomically(wineChoiceFilePath(), programKey + choice.program.toUtf8() + '\n' + prefixKey
                                                         + (choice.ownPrefix ? ownPrefixValue : usualPrefixValue) + '\n');
    return error.isEmpty();
}

QList<WineBuild> foundWineBuilds()
{
    QList<WineBuild> found;
    // Added first, so that the system's entry is the one kept when another folder leads to the
    // same file.
    const QString system = QStandardPaths::findExecutable(QStringLiteral("wine"));
    if (!system.isEmpty())
        found.append({QDir::cleanPath(system), QStringLiteral("system")});
    addBuildsIn(found, QStringLiteral("/opt"), QStringLiteral("wine*"), QStringLiteral("bin/wine"), QStringLiteral("/opt"));
    const QString home = QDir::homePath();
    addBuildsIn(found, dataHome() + QStringLiteral("/lutris/runners/wine"), QStringLiteral("*"),
                QStringLiteral("bin/wine"), QStringLiteral("Lutris"));
    addBuildsIn(found, configHome() + QStringLiteral("/heroic/tools/wine"), QStringLiteral("*"),
                QStringLiteral("bin/wine"), QStringLiteral("Heroic"));
    addBuildsIn(found, dataHome() + QStringLiteral("/bottles/runners"), QStringLiteral("*"), QStringLiteral("bin/wine"),
                QStringLiteral("Bottles"));
    addBuildsIn(found, home + QStringLiteral("/.PlayOnLinux/wine/linux-amd64"), QStringLiteral("*"),
                QStringLiteral("bin/wine"), QStringLiteral("PlayOnLinux"));
    addBuildsIn(found, home + QStringLiteral("/.PlayOnLinux/wine/linux-x86"), QStringLiteral("*"),
                QStringLiteral("bin/wine"), QStringLiteral("PlayOnLinux"));

    QList<WineBuild> unique;
    QSet<QString> seen;
    for (const WineBuild &build : found) {
        // Builds are compared with links resolved: if /usr/bin/wine links to
        // /opt/wine-stable/bin/wine, the two are one build, listed once under the first path
        // found.
        const QString identity = QFileInfo(build.program).canonicalFilePath();
        if (!seen.contains(identity)) {
            seen.insert(identity);
            unique.append(build);
        }
    }
    return unique;
}

QString wineOverride()
{
    return qEnvironmentVariable("TAVRIX_WINE");
}

QString wineInEffect(QString &missing)
{
    // The override may be a bare name, to be looked up on the search path; a stored program is an
    // absolute path or empty. While the override is set, the file is not read.
    QString chosen = wineOverride();
    if (chosen.isEmpty())
        chosen = loadWineChoice().program;
    if (!chosen.isEmpty()) {
        // The player asked for this build: another one could run the game in a way they did not choose.
        const QString found = executable(chosen);
        if (found.isEmpty())
            missing = chosen;
        // When the program is found, missing stays as the caller passed it, so the returned path
        // is what tells success from failure.
        return found;
    }
    for (const QString &name : {QStringLiteral("wine"), QStringLiteral("wine64")}) {
        const QString found = executable(name);
        if (!found.isEmpty())
            return found;
    }
    missing = QStringLiteral("wine");
    return QString();
}

QString usualWinePrefix()
{
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    return prefix.isEmpty() ? QDir::homePath() + QStringLiteral("/.wine") : prefix;
}

QString ownWinePrefix()
{
    return launcherFolders().dataFolder + QStringLiteral("/wineprefix");
}

bool winePrefixExists(const QString &prefix)
{
    // Wine keeps a prefix's registry in this file, so a folder without it, even an existing one,
    // does not count as a prefix.
    return QFileInfo(prefix + QStringLiteral("/system.reg")).isFile();
}
