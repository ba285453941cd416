#include "shortcut.h"

#include "programnames.h"

#include <QFile>
#include <QSaveFile>

namespace {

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

void writeShortcut(const QString &launcherFolder, const QString &linkFolder)
{
    const QString program = launcherFolder + QLatin1Char('/') + launcherProgramName();
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Velmora\n"
                                         "Exec=%1 j\n"
                                         "Path=%2\n"
                                         "Terminal=false\n")
                              .arg(escapeValue(quotedArgument(program)), escapeValue(launcherFolder));
    QSaveFile file(linkFolder + QStringLiteral("/Velmora.desktop"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(entry.toUtf8());
    if (!file.commit())
        return;
    // Desktops start only entries that are marked executable.
    QFile::setPermissions(file.fileName(), QFile::permissions(file.fileName()) | QFileDevice::ExeOwner
                                               | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}
