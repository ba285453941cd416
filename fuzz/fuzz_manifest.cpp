// libFuzzer target for the manifest reader: the header check, the field stream, the record
// rules and the game-folder boundary that every decoded path must pass.

#include "folderboundary.h"
#include "launcherfolders.h"
#include "localdata.h"
#include "manifestrecord.h"
#include "scripteddesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

LocalData *reader = nullptr;
QString gameFolder;

void readRecords(const QByteArray &data, const QByteArray &key, int cursor)
{
    bool end = false;
    ManifestRecord record;
    while (!end) {
        const int before = cursor;
        const QString field = reader->readManifestField(data, key, cursor, end);
        if (!end && cursor <= before)
            __builtin_trap(); // a field that consumes nothing would loop for ever
        if (end || !record.add(field))
            continue;
        staysInsideFolder(gameFolder, record.directory + record.fileName);
        record = ManifestRecord();
    }
    if (cursor > data.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    // LocalData keeps its settings and log in the launcher's folder.
    static QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    setLauncherFolders(portableFolders(folder.path()));
    QDir().mkpath(QStringLiteral("game"));
    gameFolder = folder.path() + QStringLiteral("/game/");
    static ScriptedDesktop desktop;
    reader = new LocalData(&desktop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char *>(bytes), int(size));

    // As the launcher reads a downloaded manifest.
    int cursor = 0;
    QString fileCount;
    QByteArray key;
    if (reader->readManifestHeader(data, cursor, fileCount, key)) {
        if (key.size() != 16 || cursor > data.size())
            __builtin_trap();
        readRecords(data, key, cursor);
    }

    // The field stream alone, under a key taken from the input, so it is reached without a
    // valid header too.
    if (data.size() >= 16)
        readRecords(data.mid(16), data.left(16), 0);
    return 0;
}
