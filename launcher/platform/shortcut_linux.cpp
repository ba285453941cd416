#include "shortcut.h"

#include "atomicsave.h"
#include "launcherfolders.h"
#include "programnames.h"

#include <QFile>

namespace {

// The icon an installed launcher's desktop entry names, and the window class it matches.
const QString installedIconName = QStringLiteral("org.tavrix.Tavrix");
const QString windowClass = QStringLiteral("Tavrix");

// A desktop entry cannot name a picture inside the program: a portable launcher keeps a copy
// beside its other files (so it moves with the folder), rewritten only when it differs.
// Empty when it cannot be written: the entry then has no icon.
QString portableIconPath()
{
    QFile picture(QStringLiteral(":/resources/images/icon.png"));
    if (!picture.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray content = picture.readAll();
    const QString path = launcherFolders().cacheFolder + QStringLiteral("/Tavrix.png");
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return path;
    return saveFileAtomically(path, content).isEmpty() ? path : QString();
}

QString iconValue()
{
    return launcherFolders().portable ? portableIconPath() : installedIconName;
}

// The escapes every string value of a desktop entry needs, so no name can start a new line.
QString escapeValue(QString value)
{
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    value.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    value.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return value;
}

// One quoted argument of an Exec key: the program path is taken literally, whatever it holds.
QString quotedArgument(QString argument)
{
    for (const QChar reserved : {QLatin1Char('\\'), QLatin1Char('"'), QLatin1Char('`'), QLatin1Char('$')})
        argument.replace(reserved, QStringLiteral("\\") + reserved);
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + argument + QLatin1Char('"');
}

} // namespace

QString shortcutPath(const QString &linkFolder)
{
    return linkFolder + QStringLiteral("/Velmora.desktop");
}

void writeShortcut(const QString &launcherFolder, const QString &linkFolder)
{
    const QString program = launcherFolder + QLatin1Char('/') + launcherProgramName();
    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=Velmora\n"
                                   "Exec=%1 j\n"
                                   "Path=%2\n"
                                   "Terminal=false\n"
                                   "Categories=Game;\n"
                                   "StartupWMClass=%3\n")
                        .arg(escapeValue(quotedArgument(program)), escapeValue(launcherFolder), windowClass);
    const QString icon = iconValue();
    if (!icon.isEmpty())
        entry += QStringLiteral("Icon=%1\n").arg(escapeValue(icon));
    const QString path = shortcutPath(linkFolder);
    if (!saveFileAtomically(path, entry.toUtf8()).isEmpty())
        return;
    // Desktops start only entries that are marked executable.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser
                                    | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}
