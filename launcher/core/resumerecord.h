#pragma once

#include <QByteArray>
#include <QString>

class QNetworkReply;
class QUrl;

// Which version of a file the server sent, so a later request can ask for the rest of that
// version only (If-Range): its strong ETag, else its Last-Modified date.
struct FileVersion {
    // "ETag" or "Last-Modified"; empty when the server named no version fit for If-Range.
    QByteArray header;
    QByteArray value;

    bool isKnown() const { return !header.isEmpty(); }
};

FileVersion versionOf(const QNetworkReply &reply);
// False when the reply names a different version of the kind stored.
bool isSameVersion(const FileVersion &stored, const QNetworkReply &reply);

// An address as a record beside a download keeps it: a digest, since an address may carry a secret.
QByteArray addressDigest(const QUrl &url);

// A partial download keeps, in a small file beside it, the address it came from (as a
// digest, since an address may carry a secret) and the version of the file it holds.
QString resumeRecordPath(const QString &partialPath);
// The version the partial file at partialPath holds of the file at url; unknown when there is
// no record, it cannot be read or it was made for another address.
FileVersion readResumeRecord(const QString &partialPath, const QUrl &url);
// Replaces the record in one step; with an unknown version only removes it. False when the
// record could not be written (there is none then).
bool saveResumeRecord(const QString &partialPath, const QUrl &url, const FileVersion &version);
