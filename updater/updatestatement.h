#pragma once

#include <QByteArray>
#include <QString>

// The signed description of one published launcher update: which build it is, for which
// platform, and the size and SHA-256 of its archive. Its text is short and exact:
//
//   Tavrix launcher update 1
//   product: Tavrix
//   platform: linux-x86_64
//   version: 2.4.2
//   release: Beta
//   size: 31457280
//   sha256: <64 lowercase hex digits>
//
// every line ending in a line feed. Its signature is the raw 64-byte Ed25519 signature of
// these bytes, so the version and platform are as much signed as the archive is.
struct UpdateStatement {
    QString product;
    QString platform;
    QString version;
    QString releaseType;
    qint64 size = -1;
    QByteArray sha256; // 32 bytes

    QByteArray text() const;
    // False with the reason in *error unless text is exactly a statement of the form above.
    static bool parse(const QByteArray &text, UpdateStatement *statement, QString *error);
};

namespace UpdateFiles {
constexpr const char *product = "Tavrix";
constexpr const char *archiveName = "launcherUpdate.zip";
constexpr const char *statementName = "launcherUpdate.txt";
constexpr const char *signatureName = "launcherUpdate.txt.sig";
constexpr qint64 statementLimit = 4096;
constexpr qint64 signatureSize = 64;
// A launcher build with its runtime is some tens of MB; more than this is no update of ours,
// packed or unpacked.
constexpr qint64 archiveLimit = qint64(256) << 20;
constexpr qint64 unpackedLimit = qint64(1) << 30;
}

// True when signature is the Ed25519 signature of message under the public key given as 64
// hex digits. A malformed key or signature never verifies.
bool isSignedBy(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKeyHex);

// Versions are major.minor.patch in decimal; true when candidate comes after current. A
// malformed version is never newer.
bool isNewerVersion(const QString &candidate, const QString &current);
bool isWellFormedVersion(const QString &version);
bool isWellFormedPlatform(const QString &platform);
bool isWellFormedReleaseType(const QString &releaseType);
