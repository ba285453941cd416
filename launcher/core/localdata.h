#pragma once

#include "desktop.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class FileDownloader;
class QUrl;
struct FetchedFile;
struct FileCheckRun;
struct ManifestRecord;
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
    bool askYesNo(const QString &text, Desktop::DefaultAnswer defaultAnswer = Desktop::DefaultAnswer::Yes);
    void resetLog();
    void askRulesAgreement(const QString &rulesLink);
    // True when path_to_game names a file in a game folder, asking the player until it does
    // (always once when forced); false when the player cancels the file dialog.
    bool setPathToGame(bool force);
    void createShortcut(const QString &launcherFolder, const QString &targetFolder);

    // Reading the manifest: raw bytes at a cursor, a field's length prefix, one field.
    // The end flag is set when no further field can start or the field is cut short.
    QByteArray takeBytes(const QByteArray &data, int &cursor, int count);
    int readFieldLength(const QByteArray &twoBytes);
    QString readManifestField(const QByteArray &data, const QByteArray &key, int &cursor, bool &end);
    // Checks magic, signature and version; leaves the cursor at the first field.
    bool readManifestHeader(const QByteArray &data, int &cursor, QString &fileCount, QByteArray &key);

    // Makes the game folder match the server's manifest; false at the first failure.
    bool FileChecker(const QString &manifestUrl, const QString &downloadBaseUrl, QString &attributesChecksum);
    // Whether FE_ATTRIB.bin at path gives way to the server's version; may ask the player.
    bool needsFeAttribUpdate(const QString &path, const QString &checksum);
    void refreshFeAttribDefault(const QString &path);

    // Base game installation: true once the archive has been fetched and its unpacking
    // started; the outcome then comes as unpackFinished() or reInstallFailed().
    bool installBaseGame(const QString &archiveUrl);
    void downloadBaseGameArchive(const QString &archiveUrl, const QString &archivePath);
    void unpackBaseGameArchive(const QString &folder, const QString &archivePath);
    void finishBaseGameUnpack(const QString &archivePath, QFutureWatcher<SafeUnzipResult> *watcher);
    // The download error message, naming a full disk as such (forRoom, or bytesNeeded, those
    // still to come, do not fit) and telling when the next attempt goes on from what arrived.
    void reportArchiveDownloadError(const QString &archivePath, const QString &errorString, qint64 bytesNeeded,
                                    bool forRoom, bool resumable);
    // "Downloading the base game files: 50% | 3.1 MB/s | 12 min left"; no time while unknown
    // (-1) or once nothing is left (0).
    QString baseGameDownloadStatus(qint64 bytesReceived, qint64 bytesTotal, double speedMBps, qint64 secondsLeft);

    QString name;
    QString version;
    QString releaseType;
    QString clientOs;
    QString cpuArchitecture;
    QString titleSuffix;
    gameArchivesInstallError installError = None;
    // Why the last file check failed, for the box that tells the player whom to turn to; a
    // full disk and a manifest cut short have had their own box already.
    enum class FileCheckFault { None, Server, Room, Folder, ManifestCut };
    FileCheckFault fileCheckFault = FileCheckFault::None;
    Desktop *window;
    QByteArray manifestSignature;
    QByteArray manifestMagic;
    QString manifestVersion;
    QByteArray terminatorByte;
    QString baseGameArchiveName;

signals:
    void downloading(QString status);
    // How far the file check or the base game download is; a maximum of 0 means busy.
    void progressChanged(int value, int maximum);
    void unpackFinished();
    void reInstallFailed();

private:
    QString boxTitle() const;
    void readIdentity();
    bool readHeaderText(const QByteArray &data, int &cursor, QString &text);
    // False, logged, when the manifest could not be fetched whole.
    bool fetchManifest(const QString &manifestUrl, QByteArray &manifest);
    bool checkRecord(const ManifestRecord &record, FileCheckRun &run, QString &attributesChecksum);
    bool needsReplacing(const ManifestRecord &record, const QString &localPath, const QString &md5);
    bool replaceGameFile(const ManifestRecord &record, const QString &localPath, const QString &md5,
                         FileCheckRun &run);
    bool removeGameFile(const QString &localPath, const QString &announcement, FileCheckRun &run);
    // Puts the current record's file in place, fetched ahead or now, with its MD5 and the bytes
    // it takes on disk as far as the transfer told, so a failure can be put down to a full disk.
    FetchedFile downloadGameFile(FileCheckRun &run, const QString &downloadPath, const QString &localPath);
    // Tells the player when a file check write failed for a full disk: bytesNeeded do not fit;
    // true when it did.
    bool reportFullDisk(const QString &folder, qint64 bytesNeeded);
    bool failCheck(FileCheckFault fault);

    // Base game download: the room its files take unpacked, as the archive's directory tells
    // (-1 when the server sends no part of it); whether the folder has room, logged.
    qint64 unpackedArchiveSize(const QUrl &archiveUrl);
    bool hasRoomForBaseGame(const QString &folder, qint64 bytesNeeded, qint64 unpackedBytes);
    void logResumption(const FileDownloader &downloader, qint64 bytesTotal);
    QString timeLeftText(qint64 seconds);
    QString sizeText(qint64 bytes, bool roundUp);
};
