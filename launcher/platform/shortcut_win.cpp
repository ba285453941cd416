/*
 * Writes the shortcut through the shell's COM objects: a shell link is filled with the target,
 * argument and working folder, then its IPersistFile interface saves it to disk. Any step that
 * fails ends the work quietly.
 */
#include "shortcut.h"

#include "programnames.h"

#include <QDir>

// windows.h first: the COM and shell headers rely on its definitions.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

namespace {

// Points into the string's own buffer, so the string must outlive the use of the pointer and stay
// unchanged.
LPCWSTR wide(const QString &text)
{
    return reinterpret_cast<LPCWSTR>(text.utf16());
}

} // namespace

QString shortcutPath(const QString &linkFolder)
{
    return linkFolder + QStringLiteral("/Velmora.lnk");
}

void writeShortcut(const QString &launcherFolder, const QString &linkFolder)
{
    const QString target = QDir::toNativeSeparators(launcherFolder + QLatin1Char('/') + launcherProgramName());
    const QString workingFolder = QDir::toNativeSeparators(launcherFolder);
    const QString link = QDir::toNativeSeparators(shortcutPath(linkFolder));

    // Each successful CoInitialize, even on a thread already initialized, needs its
    // CoUninitialize, which comes after both interfaces are released.
    if (FAILED(CoInitialize(nullptr)))
        return;
    IShellLinkW *shellLink = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void **>(&shellLink)))) {
        shellLink->SetPath(wide(target));
        shellLink->SetArguments(L"j");
        shellLink->SetShowCmd(SW_SHOW);
        shellLink->SetWorkingDirectory(wide(workingFolder));
        IPersistFile *persistFile = nullptr;
        if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&persistFile)))) {
            persistFile->Save(wide(link), TRUE);
            persistFile->Release();
        }
        shellLink->Release();
    }
    CoUninitialize();
}
