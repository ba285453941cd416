#include "updatesigning.h"
#include "buildsettings.h"
#include "updatestatement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

QByteArray signatureWith(const QString &keyPath, const QByteArray &message)
{
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray pem = keyFile.readAll();
    BIO *bio = BIO_new_mem_buf(pem.constData(), pem.size());
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    QByteArray signature(64, '\0');
    size_t size = size_t(signature.size());
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    const bool signedIt = key && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key) == 1
                          && EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &size,
                                            reinterpret_cast<const unsigned char *>(message.constData()),
                                            size_t(message.size()))
                                 == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return signedIt ? signature : QByteArray();
}

bool writeWhole(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

} // namespace

UpdateSigning::Statement::Statement()
    : platform(QLatin1String(BuildSettings::updatePlatform))
    , version(newerVersion())
    , releaseType(QLatin1String(BuildSettings::releaseType))
{
}

QString UpdateSigning::demoKeyPath()
{
    return QStringLiteral(DEMO_UPDATE_KEY);
}

QString UpdateSigning::newerVersion()
{
    QStringList parts = QString::fromLatin1(BuildSettings::version).split('.');
    parts.last() = QString::number(parts.last().toInt() + 1);
    return parts.join('.');
}

int UpdateSigning::run(const QStringList &arguments, QByteArray *output)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(SIGNUPDATE_BINARY), arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = tool.readAll();
    return tool.exitCode();
}

bool UpdateSigning::sign(const QString &keyPath, const QString &archivePath, const Statement &statement)
{
    return run({QStringLiteral("sign"), keyPath, archivePath, statement.platform, statement.version,
                statement.releaseType})
           == 0;
}

QByteArray UpdateSigning::statementOf(const QString &archivePath, const Statement &statement)
{
    QFile archive(archivePath);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!archive.open(QIODevice::ReadOnly) || !hash.addData(&archive))
        return QByteArray();
    UpdateStatement described;
    described.product = statement.product;
    described.platform = statement.platform;
    described.version = statement.version;
    described.releaseType = statement.releaseType;
    described.size = archive.size();
    described.sha256 = hash.result();
    return described.text();
}

bool UpdateSigning::publishStatement(const QString &keyPath, const QString &archivePath, const QByteArray &text)
{
    const QDir folder = QFileInfo(archivePath).dir();
    const QByteArray signature = signatureWith(keyPath, text);
    return !signature.isEmpty() && writeWhole(folder.filePath(UpdateFiles::statementName), text)
           && writeWhole(folder.filePath(UpdateFiles::signatureName), signature);
}
