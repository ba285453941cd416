/*
 * Decides whether to offer a launcher update and hands over to the updater when the player
 * accepts. CheckUpdate passes the cheap local checks first, then downloads launcher.xml, finds the
 * element of this launcher's channel and lets readChannel compare versions. Before the player is
 * asked, refusedUpdateStillPublished holds back an update that the updater has already turned
 * down. Each obstacle on the way ends the check and leaves the launcher running; only a started
 * updater ends the process.
 */
#include "serverdata.h"

#include "buildsettings.h"
#include "eventlog.h"
#include "filedownloader.h"
#include "launcherfolders.h"
#include "launchersettings.h"
#include "localdata.h"
#include "programnames.h"
#include "shownservertext.h"
#include "updateoutcomerecord.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QXmlStreamReader>

#include <cstdlib>

namespace {

// Complete only when readChannel returned true and the reader has no error: a match with the own
// version leaves the change list unread if it comes later.
struct PublishedVersion {
    QString version;
    QString changeList;
};

// Reads the channel element the reader stands on; stops early when the version is ours.
bool readChannel(QXmlStreamReader &reader, const QString &ownVersion, PublishedVersion &published)
{
    // The loop ends at the channel's end tag but also on a reader error, so a true result still
    // needs the caller's hasError check.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("last_version")) {
            published.version = reader.readElementText();
            if (published.version == ownVersion)
                return false;
        } else if (reader.name() == QLatin1String("change_list")) {
            published.changeList = reader.readElementText();
        } else {
            // Skips the element with all its children; otherwise a nested end tag would end the
            // loop as if it were the channel's own.
            reader.skipCurrentElement();
        }
    }
    return true;
}

// True when the updater refused the update that this platform's statement still describes:
// the same statement would only be refused again.
bool refusedUpdateStillPublished(const QString &updateFolderUrl)
{
    // Without a record of a refusal nothing is downloaded, so the statement is fetched only after
    // an update was refused.
    UpdateOutcomeRecord record;
    if (!UpdateOutcomeRecord::read(launcherFolders().programFolder, &record)
        || record.result != UpdateOutcomeRecord::Refused)
        return false;
    // The platform name follows updateFolderUrl directly, so that address has to end with a slash.
    const QUrl statementUrl(updateFolderUrl + QLatin1String(BuildSettings::updatePlatform)
                            + QStringLiteral("/launcherUpdate.txt"));
    FileDownloader downloader(statementUrl, TransferLimits::updateStatement);
    QString failure;
    // The lambda writes to a local variable, which is sound because the downloader is declared
    // later in this function and is destroyed before it.
    QObject::connect(&downloader, &FileDownloader::downloadError,
                     [&failure](const QString &error) { failure = error; });
    downloader.waitUntilDownloaded();
    // When the statement cannot be fetched, the refusal cannot be confirmed, and the update is
    // offered as usual.
    if (!failure.isEmpty()) {
        writeLog(QStringLiteral("CheckUpdate | launcherUpdate.txt could not be fetched: ") + failure);
        return false;
    }
    // The record has to hold the digest in the same form, 64 lower-case hex digits, as the
    // comparison is exact. One changed byte in the statement gives another digest and lifts the
    // refusal.
    const QByteArray digest = QCryptographicHash::hash(downloader.downloadedData(), QCryptographicHash::Sha256).toHex();
    if (QLatin1String(digest) != record.statement)
        return false;
    writeLog(QStringLiteral("CheckUpdate | The update to ") + record.version + QStringLiteral(" was refused before (")
             + record.reason + QStringLiteral("); it is offered again once the server publishes another"));
    return true;
}

} // namespace

void ServerData::CheckUpdate()
{
    writeLog(QStringLiteral("CheckUpdate"));
    // Only the exact value "0" turns the check off; an empty or other value leaves it on.
    if (getSettingsLauncher(QStringLiteral("auto_check_update")) == QLatin1String("0")) {
        writeLog(QStringLiteral("CheckUpdate | auto_check_update off"));
        return;
    }
    // An update this user could not install is not offered.
    if (!QFileInfo(launcherFolders().programFolder).isWritable()) {
        writeLog(QStringLiteral("CheckUpdate | this user cannot change the launcher's folder, no update is offered"));
        return;
    }

    FileDownloader downloader(QUrl(contentBase() + QStringLiteral("launcher.xml")), TransferLimits::updateDescription);
    downloader.waitUntilDownloaded();
    if (downloader.downloadedData().isEmpty()) {
        writeLog(QStringLiteral("CheckUpdate | failed_check-update"));
        return;
    }

    if (!isReadableServerDocument(downloader.downloadedData(), QStringLiteral("launcher.xml"), QStringLiteral("CheckUpdate")))
        return;
    QXmlStreamReader reader(downloader.downloadedData());
    while (!reader.atEnd() && !(reader.isStartElement() && reader.name() == QLatin1String("launcher")))
        reader.readNext();
    // Either the document broke off or it holds no launcher element.
    if (reader.hasError() || reader.atEnd())
        return;
    const QString &channel = localData->releaseType;
    // Looks only at the direct children of the launcher element, skipping other channels whole.
    // When none matches, the reader stops on an end tag, which the isStartElement check below
    // catches.
    while (reader.readNextStartElement() && reader.name() != channel)
        reader.skipCurrentElement();
    if (reader.hasError() || !reader.isStartElement())
        return;
    PublishedVersion published;
    // Versions are compared for equality, not order: with 2.0 installed, a published 1.9 is
    // offered as well.
    if (!readChannel(reader, localData->version, published)) {
        writeLog(QStringLiteral("CheckUpdate() | No new ") + channel + QStringLiteral(" version found"));
        return;
    }
    if (reader.hasError())
        return;

    writeLog(QStringLiteral("CheckUpdate() | New ") + channel + QStringLiteral(" version ") + published.version
             + QStringLiteral(" found"));
    if (refusedUpdateStillPublished(updateFolderUrl))
        return;
    QString question = QCoreApplication::translate("QObject", "New_version_found");
    // The translated question carries the words type_release and last_version as placeholders, so
    // a translation has to keep them unchanged.
    question.replace(QStringLiteral("type_release"), channel);
    question.replace(QStringLiteral("last_version"), published.version);
    if (!localData->askYesNo(shownServerText(question + QLatin1Char('\n') + published.changeList)))
        return;
    // The updater where the launcher keeps it, never one found elsewhere on the search path. It
    // works on the launcher's own folder and writes nothing where it was started from.
    const QString updater = companionProgramPath(updaterProgramName());
    if (!QProcess::startDetached(updater, QStringList(), launcherFolders().programFolder)) {
        // Ending now would leave the player with nothing at all: the launcher goes on, not updated.
        writeLog(QStringLiteral("CheckUpdate !! ") + updaterProgramName() + QStringLiteral(" could not be started"));
        localData->showMessage(QCoreApplication::translate("QObject", "updater_not_started"));
        return;
    }
    // The detached updater outlives this process. std::exit does not return to the caller or
    // destroy this function's local objects, so nothing may rely on their destructors here.
    std::exit(0);
}
