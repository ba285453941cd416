/*
 * Decides whether a relative path, once links are followed, still lands inside a folder. The
 * relative path's text is checked first; then folder and target both go through resolvedLocation,
 * so the comparison sees two canonical paths. An empty result for either one means refusal.
 */
#include "folderboundary.h"

#include <QDir>
#include <QFileInfo>

namespace {

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
constexpr Qt::CaseSensitivity pathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity pathCase = Qt::CaseSensitive;
#endif

bool isWithin(const QString &path, const QString &folder)
{
    if (path.compare(folder, pathCase) == 0)
        return true;
    // The closing slash keeps "/games/ab" from counting as inside "/games/a"; the root "/" already
    // ends with one.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix, pathCase);
}

} // namespace

QString resolvedLocation(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString missingPart;
    // Only an existing path has a canonical form, so missing names move to missingPart: with just
    // "/a" present, "/a/x/y" leaves "/a" and "/x/y".
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        // A dangling link: writing through it would create its target, wherever that is.
        if (info.isSymLink())
            return QString();
        const QString parent = info.absolutePath();
        if (parent == existing)
            return QString();
        missingPart.prepend(QLatin1Char('/') + info.fileName());
        existing = parent;
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return QString();
    return QDir::cleanPath(canonical + missingPart);
}

bool staysInsideFolder(const QString &folder, const QString &relativePath)
{
    if (relativePath.contains(QLatin1Char('\\')) || relativePath.startsWith(QLatin1Char('/'))
        || QDir::isAbsolutePath(relativePath) || relativePath.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    const QString base = resolvedLocation(folder);
    // Joined without a separator, so folder must bring its own closing slash.
    const QString target = resolvedLocation(folder + relativePath);
    return !base.isEmpty() && !target.isEmpty() && isWithin(target, base);
}
