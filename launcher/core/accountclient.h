#pragma once

#include <QNetworkRequest>
#include <QString>

class LocalData;
class ServerData;

// SHA-1 of the password's UTF-8 bytes as 40 lowercase hex digits: all the server ever gets.
QString passwordDigest(const QString &password);

// Client of the game server's account service. Each call signs in (or registers) afresh
// and waits for its own reply; nothing is kept between calls, except that the digest, the
// e-mail as sent, the request address and each token received are made secrets of the log.
// Description and the recovery reply come cut for a message box (shownservertext.h).
class AccountClient
{
public:
    AccountClient(ServerData *serverData, LocalData *localData);

    // True when a reply with a body arrived; the outputs then hold what it said.
    bool authorization(const QString &email, const QString &digest, QString &UserId, QString &LoginToken,
                       QString &Description);
    // 0 account good, 1 refused or nothing to check, 2 no answer from the server.
    int check_user(const QString &email, const QString &digest, QString &Description);
    bool registration(const QString &email, const QString &digest, QString &Description);
    QString forgotPassword(const QString &email);

private:
    QNetworkRequest accountRequest(const QString &path, const QString &email, const QString &digest) const;

    LocalData *localData;
    ServerData *serverData;
};
