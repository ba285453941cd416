/*
 * Mounts a tmpfs of a set size over a folder and takes it off again, with `mounted` telling the
 * destructor whether there is anything to undo.
 */
#include "diskofitsown.h"

#include <QDir>
#include <QFile>

#ifndef Q_OS_WIN
#include <sys/mount.h>
#endif

DiskOfItsOwn::DiskOfItsOwn(const QString &folder, qint64 size)
    : path(QFile::encodeName(folder))
{
#ifndef Q_OS_WIN
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(size) + ",mode=0755";
    mounted = ::mount("tavrix-test", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
#else
    Q_UNUSED(size)
#endif
}

DiskOfItsOwn::~DiskOfItsOwn()
{
#ifndef Q_OS_WIN
    // A lazy unmount works even while a file below is still open.
    if (mounted)
        ::umount2(path.constData(), MNT_DETACH);
#endif
}

void DiskOfItsOwn::fill() const
{
    QFile filler(QFile::decodeName(path) + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray chunk(4096, 'f');
    // Without the flush, QFile's buffer would hide a lack of room.
    while (filler.write(chunk) == chunk.size() && filler.flush()) {
    }
}
