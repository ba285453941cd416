#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class Desktop;
struct SafeUnzipResult;
template<typename T>
class QFutureWatcher;

// The launcher's own identity, its description of the client machine, its standard
// message boxes, and the player-facing operations on local data.
class LocalData : public QObject
{
    Q_OBJECT

public:
    enum gameArchivesInstallError {
        None = 0,
        FolderNotChosen = 1,
        FolderAccess = 2,
        GameArchiveDownload = 3,
        GameArchiveUnzip = 4,
    };
    Q_ENUM(gameArchivesInstallError)

    explicit LocalData(Desktop *desktop);

    QByteArray userAgent() const;
    void showMessage(const QString &text);
    bool askYesNo(const QString &text);
    void resetLog();
    void askRulesAgreement(const QString &rulesLink);

    // Base game installation: true once the archive has been fetched and its unpacking
    // started; the outcome then comes as unpackFinished() or reInstallFailed().
    bool installBaseGame(const QString &archiveUrl);
    void downloadBaseGameArchive(const QString &archiveUrl, const QString &archivePath);
    void unpackBaseGameArchive(const QString &folder, const QString &archivePath);
    void finishBaseGameUnpack(const QString &archivePath, QFutureWatcher<SafeUnzipResult> *watcher);

    QString name;
    QString version;
    QString releaseType;
    QString clientOs;
    QString cpuArchitecture;
    QString titleSuffix;
    gameArchivesInstallError installError = None;
    Desktop *window;
    QByteArray manifestSignature;
    QByteArray manifestMagic;
    QString manifestVersion;
    QByteArray terminatorByte;
    QString baseGameArchiveName;

signals:
    void downloading(QString status);
    void unpackFinished();
    void reInstallFailed();

private:
    QString boxTitle() const;
    void readIdentity();
};
