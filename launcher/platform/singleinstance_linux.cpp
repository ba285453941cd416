#include "singleinstance.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The user's runtime folder is private to them and emptied at log-out.
QString runtimeFile(const QString &name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

} // namespace

// A lock held on an open file: the kernel drops it with the last descriptor, so with the
// process, whatever its id. The file itself may stay; it holds nothing.
struct SingleInstance::Hold {
    int descriptor = -1;
};

SingleInstance::SingleInstance()
    : hold(std::make_unique<Hold>())
{
}

SingleInstance::~SingleInstance()
{
    if (hold->descriptor >= 0)
        ::close(hold->descriptor);
}

bool SingleInstance::acquire()
{
    if (hold->descriptor >= 0)
        return true;
    const QByteArray path = QFile::encodeName(runtimeFile(QStringLiteral("Tavrix.instance.lock")));
    const int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return false;
    }
    hold->descriptor = descriptor;
    return true;
}

QString SingleInstance::channelName()
{
    return runtimeFile(QStringLiteral("Tavrix.instance.socket"));
}

void allowToTakeForeground(qint64)
{
    // X11 leaves raising to the window manager, which needs no permission from this process.
}
