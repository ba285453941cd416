/*
 * Signs players in, registers them and asks for password recovery over HTTP. Sign-in and
 * registration build a GET address from the e-mail and digest, wait for the body, pick named
 * elements out of its XML and judge the result by UserId, sign-in by the token too. check_user
 * turns the outcome of authorization into a number. Secrets are registered with the log before a
 * line that could contain them is written, and new log lines must keep to that order.
 */
#include "accountclient.h"

#include "eventlog.h"
#include "localdata.h"
#include "loggedtext.h"
#include "pendingreply.h"
#include "serverdata.h"
#include "shownservertext.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// The pointers are written through unchecked, so each must point to a living string.
struct ReplyFields {
    QString *LoginToken;
    QString *UserId;
    QString *Description;
    QString *title;
    QString *body;
};

// An element that is absent leaves its string as it was, and one that comes twice leaves the later
// text. Damaged XML ends the loop, but fields read before the damage stay filled.
void readReplyDocument(const QByteArray &data, const ReplyFields &fields)
{
    const std::pair<const char *, QString *> names[] = {
        {"LoginToken", fields.LoginToken}, {"UserId", fields.UserId}, {"Description", fields.Description},
        {"title", fields.title},           {"body", fields.body},
    };
    QXmlStreamReader reader(data);
    while (!reader.atEnd()) {
        if (reader.hasError())
            break;
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        for (const auto &[name, field] : names) {
            if (reader.name() == QLatin1String(name)) {
                *field = reader.readElementText();
                break;
            }
        }
    }
}

// A reply cut inside <LoginToken> carries a live token that the reader never returned, so the
// content of every LoginToken element, closed or not, is masked.
QString withTokenElementsMasked(QString text)
{
    // White space or the closing bracket must follow the name, so LoginTokens is passed over. A
    // prefix, as in a:LoginToken, is accepted because the XML reader's name() leaves prefixes out
    // too.
    static const QRegularExpression startTag(QStringLiteral("<((?:[\\w.-]+:)?LoginToken)(\\s[^>]*)?>"));
    int from = 0;
    for (QRegularExpressionMatch tag = startTag.match(text); tag.hasMatch(); tag = startTag.match(text, from)) {
        const int contentStart = tag.capturedEnd();
        from = contentStart;
        // A self-closed element has no content; without this skip the text after it would be
        // masked up to a later end tag or the end.
        if (tag.captured(2).endsWith(QLatin1Char('/')))
            continue;
        const QRegularExpression endTag(QStringLiteral("</") + QRegularExpression::escape(tag.captured(1))
                                        + QStringLiteral("\\s*>"));
        const QRegularExpressionMatch end = endTag.match(text, contentStart);
        const int contentEnd = end.hasMatch() ? end.capturedStart() : text.size();
        if (contentEnd > contentStart) {
            text.replace(contentStart, contentEnd - contentStart, secretMask);
            // The replacement shifts the text, so the next search starts just behind the mask.
            from += secretMask.size();
        }
    }
    return text;
}

// The body as logged: the sign-in token never reaches the log.
QString loggedReply(const QByteArray &body, const QString &token)
{
    QString text = withTokenElementsMasked(QString::fromUtf8(body));
    // Catches the token outside its element as well. An empty one is left out, since replacing an
    // empty string would insert the mask at every position.
    if (!token.isEmpty())
        text.replace(token, secretMask);
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QString passwordDigest(const QString &password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toHex());
}

AccountClient::AccountClient(ServerData *serverData, LocalData *localData)
    : localData(localData)
    , serverData(serverData)
{
}

// The digest goes in unencoded, which suits the hex digits passwordDigest gives.
QNetworkRequest AccountClient::accountRequest(const QString &path, const QString &email, const QString &digest) const
{
    // The e-mail is percent-encoded so that "&", "+", "=" or "#" in it cannot change the request.
    const QByteArray emailQueryForm = QUrl::toPercentEncoding(email);
    const QByteArray address = serverData->engineUrl().toUtf8() + path.toUtf8() + "?email=" + emailQueryForm
                               + "&password=" + digest.toUtf8();
    // A server or proxy may echo the request in an error page that ends up in the log.
    addLogSecret(QString::fromUtf8(address));
    addLogSecret(QUrl::fromPercentEncoding(address));
    addLogSecret(QString::fromLatin1(emailQueryForm));
    addLogSecret(digest);
    // The bytes are encoded already: read as such, a "%26" from the e-mail stays "%26" and does
    // not become "%2526".
    QNetworkRequest request(QUrl::fromEncoded(address, QUrl::StrictMode));
    request.setRawHeader("User-Agent", localData->userAgent());
    return request;
}

// A refusal returns true as well: the caller must look at UserId and LoginToken to learn whether
// the sign-in worked. False means an empty body, and the outputs are then untouched.
bool AccountClient::authorization(const QString &email, const QString &digest, QString &UserId, QString &LoginToken,
                                  QString &Description)
{
    PendingReply pending = PendingReply::get(accountRequest(QStringLiteral("/User/authenticateUser"), email, digest));
    writeLog(QStringLiteral("authorization | receiving the information..."));
    const QByteArray body = pending.waitForBody();
    if (body.isEmpty()) {
        writeLog(QStringLiteral("authorization | reply = null"));
        return false;
    }
    writeLog(QStringLiteral("authorization | done, data processing"));
    QString title;
    QString bodyText;
    readReplyDocument(body, {&LoginToken, &UserId, &Description, &title, &bodyText});
    addLogSecret(LoginToken);
    // Without a token or a nonzero id the sign-in was refused. If the reply gives no Description,
    // its title and body elements, such as an error page has, stand in for it.
    if (LoginToken.isEmpty() || UserId.isEmpty() || UserId == QLatin1String("0")) {
        writeLog(QStringLiteral("authorization | reply = ") + loggedReply(body, LoginToken));
        if (Description.isEmpty())
            Description = title + QLatin1Char('\n') + bodyText;
    }
    Description = shownServerText(Description);
    return true;
}

int AccountClient::check_user(const QString &email, const QString &digest, QString &Description)
{
    if (email.isEmpty() || digest.isEmpty()) {
        writeLog(QStringLiteral("check_user | login == '' || encrypt_pass == ''"));
        return 1;
    }
    writeLog(QStringLiteral("check_user | authorization..."));
    QString UserId;
    QString LoginToken;
    if (!authorization(email, digest, UserId, LoginToken, Description)) {
        writeLog(QStringLiteral("check_user | failed"));
        return 2;
    }
    if (!UserId.isEmpty() && UserId != QLatin1String("0") && !LoginToken.isEmpty())
        return 0;
    // Shows whether a token came without showing it: an empty one is logged as "", any other as
    // the mask.
    writeLog(QStringLiteral("check_user | LoginToken = ")
             + quoted(LoginToken.isEmpty() ? LoginToken : secretMask));
    writeLog(QStringLiteral("check_user | UserId = ") + quoted(UserId));
    writeLog(QStringLiteral("check_user | Description = ") + quoted(Description));
    return 1;
}

// Success rests on UserId alone, so a reply with an id but no token counts; the token is read only
// to keep it out of the log.
bool AccountClient::registration(const QString &email, const QString &digest, QString &Description)
{
    PendingReply pending = PendingReply::get(accountRequest(QStringLiteral("/User/createUser"), email, digest));
    writeLog(QStringLiteral("registration | receiving the information"));
    const QByteArray body = pending.waitForBody();
    writeLog(QStringLiteral("registration | received"));
    if (body.isEmpty()) {
        writeLog(QStringLiteral("registration | reply = null"));
        // Text left from an earlier call must not pass for this server's answer.
        Description.clear();
        return false;
    }
    writeLog(QStringLiteral("registration | data processing"));
    QString LoginToken;
    QString UserId;
    QString title;
    QString bodyText;
    readReplyDocument(body, {&LoginToken, &UserId, &Description, &title, &bodyText});
    addLogSecret(LoginToken);
    Description = shownServerText(Description);
    if (UserId != QLatin1String("0") && !UserId.isEmpty())
        return true;
    if (Description.isEmpty())
        Description = shownServerText(title + QLatin1Char('\n') + bodyText);
    writeLog(QStringLiteral("registration | reply = ") + loggedReply(body, LoginToken));
    return false;
}

// The reply text is the whole result: success and refusal are not told apart here.
QString AccountClient::forgotPassword(const QString &email)
{
    QNetworkRequest request(QUrl(serverData->engineUrl() + QStringLiteral("/RecoveryPassword/forgotPassword")));
    request.setRawHeader("User-Agent", localData->userAgent());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // In a form a bare "+" means a space, so the "+" of an e-mail must travel as "%2B".
    const QByteArray emailQueryForm = QUrl::toPercentEncoding(email);
    addLogSecret(QString::fromLatin1(emailQueryForm));
    const QByteArray form = "email=" + emailQueryForm;
    return shownServerText(QString::fromUtf8(PendingReply::post(request, form).waitForBody()));
}
