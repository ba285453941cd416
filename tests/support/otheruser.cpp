#include "otheruser.h"

#include <QFile>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

std::optional<OtherUser> OtherUser::find()
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return std::nullopt;
    const passwd *account = ::getpwnam("nobody");
    if (!account)
        return std::nullopt;
    return OtherUser{account->pw_uid, account->pw_gid};
}

bool OtherUser::own(const QString &path) const
{
    return ::chown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

QString OtherUser::command() const
{
    return QStandardPaths::findExecutable(QStringLiteral("setpriv"));
}

QStringList OtherUser::arguments(const QString &program, const QStringList &programArguments) const
{
    return QStringList{QStringLiteral("--reuid"), QString::number(uid), QStringLiteral("--regid"), QString::number(gid),
                       QStringLiteral("--clear-groups"), QStringLiteral("--"), program}
           + programArguments;
}
