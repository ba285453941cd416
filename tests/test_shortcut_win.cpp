#include "codepagesample.h"
#include "programnames.h"
#include "shortcut.h"
#include "testfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

namespace {

// A shell link as the shell itself reads it back.
struct Link {
    bool loaded = false;
    QString target;
    QString arguments;
    QString workingDirectory;
    QString description;
    QString iconPath;
    int showCommand = -1;
    WORD hotKey = 0xffff;
};

LPCWSTR wide(const QString &text)
{
    return reinterpret_cast<LPCWSTR>(text.utf16());
}

Link readLink(const QString &path)
{
    Link link;
    const bool initialised = SUCCEEDED(CoInitialize(nullptr));
    IShellLinkW *shellLink = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void **>(&shellLink)))) {
        IPersistFile *file = nullptr;
        if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
            link.loaded = SUCCEEDED(file->Load(wide(QDir::toNativeSeparators(path)), STGM_READ));
            file->Release();
        }
        if (link.loaded) {
            wchar_t text[MAX_PATH * 2] = {};
            if (SUCCEEDED(shellLink->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH)))
                link.target = QString::fromWCharArray(text);
            text[0] = 0;
            if (SUCCEEDED(shellLink->GetArguments(text, MAX_PATH * 2)))
                link.arguments = QString::fromWCharArray(text);
            text[0] = 0;
            if (SUCCEEDED(shellLink->GetWorkingDirectory(text, MAX_PATH * 2)))
                link.workingDirectory = QString::fromWCharArray(text);
            text[0] = 0;
            if (SUCCEEDED(shellLink->GetDescription(text, MAX_PATH * 2)))
                link.description = QString::fromWCharArray(text);
            text[0] = 0;
            int icon = 0;
            if (SUCCEEDED(shellLink->GetIconLocation(text, MAX_PATH * 2, &icon)))
                link.iconPath = QString::fromWCharArray(text);
            shellLink->GetShowCmd(&link.showCommand);
            shellLink->GetHotkey(&link.hotKey);
        }
        shellLink->Release();
    }
    if (initialised)
        CoUninitialize();
    return link;
}

// The fixed start of every shell link file: its header size and the ShellLink class id.
const QByteArray linkHeader("\x4c\0\0\0\x01\x14\x02\0\0\0\0\0\xc0\0\0\0\0\0\0\x46", 20);

bool underWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The link file itself: Qt follows a .lnk to its target like a symbolic link.
QByteArray fileStart(const QString &path, int size)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

// The launcher's folder as a player's is: the program is in it.
QString makeLauncherFolder(const TestFolder &folder, const QString &name)
{
    const QString launcherFolder = folder.filePath(name);
    writeFile(launcherFolder + "/" + launcherProgramName(), "MZ launcher");
    return launcherFolder;
}

} // namespace

class TestShortcutWin : public QObject
{
    Q_OBJECT

private slots:
    void linkStartsTheLauncherInFastJoinMode_data()
    {
        QTest::addColumn<QString>("launcherName");
        QTest::addColumn<QString>("linkName");
        QTest::newRow("plain") << "Tavrix" << "Links";
        QTest::newRow("blanks") << "My Games/Tavrix Launcher" << "Desktop Links";
        QTest::newRow("shell characters") << "it's 50% (odd) & more; ok" << "a&b %PATH%";
        const CodePageSample sample = codePageSample();
        if (!sample.text.isNull())
            QTest::newRow("letters of the system code page") << "Spiele/" + sample.text << "Links " + sample.text;
        QTest::newRow("letters outside the system code page")
            << QStringLiteral("\u30b2\u30fc\u30e0/\u0418\u0433\u0440\u044b \u00c6\u0153") << QStringLiteral("\u30ea\u30f3\u30af");
    }
    void linkStartsTheLauncherInFastJoinMode()
    {
        QFETCH(QString, launcherName);
        QFETCH(QString, linkName);
        TestFolder folder;
        const QString launcherFolder = makeLauncherFolder(folder, launcherName);
        const QString linkFolder = folder.filePath(linkName);
        QVERIFY(QDir().mkpath(linkFolder));
        writeShortcut(launcherFolder, linkFolder);

        const QString linkPath = linkFolder + "/Velmora.lnk";
        QCOMPARE(fileStart(linkPath, linkHeader.size()), linkHeader);
        const Link link = readLink(linkPath);
        QVERIFY(link.loaded);
        if (underWine() && QTest::currentDataTag() == QLatin1String("letters outside the system code page")) {
            // Wine keeps the link's target only as 8-bit text of the code page, which has no
            // room for these letters; Windows keeps it in Unicode as well.
            QEXPECT_FAIL("", "Wine 8 stores the target of a link in the code page only", Continue);
        }
        QCOMPARE(link.target, QDir::toNativeSeparators(launcherFolder + "/Tavrix.exe"));
        QCOMPARE(link.arguments, QString("j"));
        QCOMPARE(link.workingDirectory, QDir::toNativeSeparators(launcherFolder));
        // Written as SW_SHOW; the link format keeps any show command other than maximised or
        // minimised as a normal window, which is SW_SHOWNORMAL when read back on Windows.
        QVERIFY2(link.showCommand == SW_SHOW || link.showCommand == SW_SHOWNORMAL,
                 qPrintable(QString::number(link.showCommand)));
        QCOMPARE(link.description, QString());
        QCOMPARE(link.iconPath, QString());
        QCOMPARE(link.hotKey, WORD(0));
        QCOMPARE(QDir(linkFolder).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{"Velmora.lnk"});
    }

    void aLaterLinkReplacesTheEarlierOne()
    {
        TestFolder folder;
        writeShortcut(makeLauncherFolder(folder, "old"), folder.path());
        const QString launcherFolder = makeLauncherFolder(folder, "new");
        writeShortcut(launcherFolder, folder.path());

        const Link link = readLink(folder.filePath("Velmora.lnk"));
        QVERIFY(link.loaded);
        QCOMPARE(link.target, QDir::toNativeSeparators(launcherFolder + "/Tavrix.exe"));
        QCOMPARE(link.workingDirectory, QDir::toNativeSeparators(launcherFolder));
    }

    // The launcher's GUI thread already has a COM apartment (Qt's own): the shortcut is
    // written there too and leaves it as it was.
    void keepsTheCallersComApartment()
    {
        TestFolder folder;
        QCOMPARE(CoInitialize(nullptr), S_OK);
        writeShortcut(makeLauncherFolder(folder, "Tavrix"), folder.path());
        const HRESULT again = CoInitialize(nullptr);
        CoUninitialize();
        CoUninitialize();
        QCOMPARE(again, S_FALSE);
        QVERIFY(readLink(folder.filePath("Velmora.lnk")).loaded);
    }

    void aMissingLinkFolderCreatesNothing()
    {
        TestFolder folder;
        writeShortcut(makeLauncherFolder(folder, "Tavrix"), folder.filePath("no such folder"));
        QVERIFY(!QFileInfo::exists(folder.filePath("no such folder")));
        QVERIFY(!QFileInfo::exists(folder.filePath("Velmora.lnk")));
    }
};

QTEST_GUILESS_MAIN(TestShortcutWin)
#include "test_shortcut_win.moc"
