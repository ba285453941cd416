#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A user other than the tests' own, for programs started as that user: "nobody", when the
// tests run as root (only root may switch users) and setpriv is there.
struct OtherUser {
    uint uid = 0;
    uint gid = 0;

    static std::optional<OtherUser> find();
    // Makes the user the owner of path.
    bool own(const QString &path) const;
    // Makes the user the owner of a folder and of everything in it.
    bool ownAll(const QString &folder) const;
    // The command that starts program with arguments as this user: setpriv first.
    QString command() const;
    QStringList arguments(const QString &program, const QStringList &programArguments) const;
};

// The test's own calls made with the file rights of another user, which bind where root's do
// not, until the end of the scope: only the effective IDs change, so root takes them back.
class AsOtherUser
{
public:
    explicit AsOtherUser(const OtherUser &user);
    ~AsOtherUser();
    AsOtherUser(const AsOtherUser &) = delete;
    AsOtherUser &operator=(const AsOtherUser &) = delete;

    bool active = false;
};
