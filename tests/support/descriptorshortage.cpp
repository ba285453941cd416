#include "descriptorshortage.h"

#include <QString>

#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray shortageFrom;
QByteArray shortageUntil;
rlimit normalLimit{};
bool shortageHappened = false;
QtMessageHandler previousHandler = nullptr;

void restore()
{
    setrlimit(RLIMIT_NOFILE, &normalLimit);
}

// The limit bounds descriptor numbers: with the lowest free one as the last allowed, a file
// still opens (the log line after the message) but no pipe, which needs two.
void limitToOneMore()
{
    const int lowestFree = dup(0);
    close(lowestFree);
    rlimit tight = normalLimit;
    tight.rlim_cur = rlim_t(lowestFree + 1);
    shortageHappened = setrlimit(RLIMIT_NOFILE, &tight) == 0 || shortageHappened;
}

void watch(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray text = message.toUtf8();
    // Debug output of a QString comes quoted.
    const QByteArray bare = text.startsWith('"') ? text.mid(1) : text;
    if (bare.startsWith(shortageUntil))
        restore();
    else if (bare.startsWith(shortageFrom))
        limitToOneMore();
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

DescriptorShortage::DescriptorShortage(const QByteArray &from, const QByteArray &until)
{
    shortageFrom = from;
    shortageUntil = until;
    shortageHappened = false;
    getrlimit(RLIMIT_NOFILE, &normalLimit);
    previousHandler = qInstallMessageHandler(watch);
}

DescriptorShortage::~DescriptorShortage()
{
    qInstallMessageHandler(previousHandler);
    restore();
}

bool DescriptorShortage::happened() const
{
    return shortageHappened;
}
