#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One record as the launcher reads it. An empty downloadPath tells it to delete the file.
struct ManifestEntry
{
    QString directory;
    QString fileName;
    QString downloadPath;
    QString strictFlag;
    QString checksum;
};

// Why the launcher could not read the text back as it stands (a zero byte, a character it
// drops, or more than a field holds); empty when it can.
QString unreadableTextReason(const QString &text);

// The whole manifest: header with the signature and key, then the records' fields, each
// text zero-padded to whole blocks and encrypted with AES-128-ECB under the key.
// Every text must pass unreadableTextReason; the key is 16 bytes.
QByteArray writeManifest(const QList<ManifestEntry> &entries, const QByteArray &signature, const QByteArray &key);

// 16 bytes from the system's secure random source; empty if it fails.
QByteArray freshManifestKey();
