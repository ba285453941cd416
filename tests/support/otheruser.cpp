#include "otheruser.h"

#include <QDirIterator>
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

bool OtherUser::ownAll(const QString &folder) const
{
    bool owned = own(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        owned = (it.fileInfo().isSymLink() ? ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0 : own(path))
                && owned;
    }
    return owned;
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

AsOtherUser::AsOtherUser(const OtherUser &user)
{
    if (::setegid(gid_t(user.gid)) != 0)
        return;
    active = ::seteuid(uid_t(user.uid)) == 0;
    if (!active && ::setegid(0) != 0)
        qFatal("could not take back the group rights of root");
}

AsOtherUser::~AsOtherUser()
{
    if (active && (::seteuid(0) != 0 || ::setegid(0) != 0))
        qFatal("could not take back the rights of root");
}
