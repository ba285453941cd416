#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class Desktop;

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
    // True when path_to_game names a file in a game folder, asking the player until it does
    // (always once when forced); false when the player cancels the file dialog.
    bool setPathToGame(bool force);
    void createShortcut(const QString &launcherFolder, const QString &targetFolder);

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
