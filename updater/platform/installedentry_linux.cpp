#include "installedentry.h"

// A portable copy is listed nowhere; the package manager keeps its own record of a package.
void recordInstalledVersion(const QString &, const QString &)
{
}
