/*
 * Makes and checks the signed statement that describes an update archive. Signing validates the
 * names and the archive first, then hashes the archive into an UpdateStatement, signs its text and
 * writes signature and statement beside the archive. Verifying goes the other way: it checks the
 * signature over the statement's raw bytes, parses them, and compares the archive with what they
 * claim. Both run the same entry check, so an archive whose contents are refused at signing is
 * refused by verify as well.
 */
#include "updatepublishing.h"
#include "archivestaging.h"
#include "updatesigner.h"
#include "updatestatement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Size and hash are set only on success. The file is hashed as a stream, so a large archive is
// never held in memory whole.
bool hashFile(const QString &path, qint64 *size, QByteArray *sha256, QString *error)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *size = file.size();
    *sha256 = hash.result();
    return true;
}

// Asks for one byte more than the limit, so an oversized file shows without being read in full:
// with a limit of 10, a file of 10 bytes passes and one of 500 yields 11 bytes and is refused.
bool readSmallFile(const QString &path, qint64 limit, QByteArray *content, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *content = file.read(limit + 1);
    if (content->size() > limit) {
        *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(limit);
        return false;
    }
    return true;
}

QString mebibytes(qint64 bytes)
{
    return QStringLiteral("%1 MiB").arg(double(bytes) / (1 << 20), 0, 'f', 1);
}

// The archive's entries as the updater sees them; a sentence for the operator when it would refuse them.
bool checkEntries(const QString &archivePath, ArchiveContents *contents, QString *problem)
{
    // Fills the contents that the next check and the callers' reports use. A problem is worded
    // without a closing full stop, as both callers put it inside a sentence of their own.
    const UpdateOutcome inspected = inspectArchive(archivePath, contents);
    if (!inspected.succeeded()) {
        *problem = inspected.detail;
        return false;
    }
    if (!contents->userFiles.isEmpty()) {
        *problem = QStringLiteral("it holds the launcher's per-user files, which an update never replaces: %1 "
                                  "(make the archive from an installed build, not from a folder the launcher ran in)")
                       .arg(contents->userFiles.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

} // namespace

// Nothing is written until the archive has passed its checks, so a refused one leaves an earlier
// statement and signature as they were. Lines are added only on success, and the error is set
// otherwise.
bool UpdatePublishing::sign(const QString &privateKeyPath, const QString &archivePath, const QString &platform,
                            const QString &version, const QString &releaseType, QStringList *lines, QString *error)
{
    if (QFileInfo(archivePath).fileName() != QLatin1String(UpdateFiles::archiveName)) {
        *error = QStringLiteral("The archive must be named %1, as the updater fetches it.").arg(UpdateFiles::archiveName);
        return false;
    }
    if (!isWellFormedPlatform(platform) || !isWellFormedVersion(version) || !isWellFormedReleaseType(releaseType)) {
        *error = QStringLiteral("PLATFORM is like linux-x86_64 or windows-x86_64, VERSION like 2.4.2 (three numbers), "
                                "RELEASE_TYPE a word like Beta.");
        return false;
    }
    UpdateStatement statement;
    statement.product = QLatin1String(UpdateFiles::product);
    statement.platform = platform;
    statement.version = version;
    statement.releaseType = releaseType;
    if (!hashFile(archivePath, &statement.size, &statement.sha256, error))
        return false;
    // Uses the size hashFile has just stored, so this cannot move above it.
    if (statement.size > UpdateFiles::archiveLimit) {
        *error = QStringLiteral("%1 has %2; an update archive may have at most %3.")
                     .arg(archivePath, mebibytes(statement.size), mebibytes(UpdateFiles::archiveLimit));
        return false;
    }
    ArchiveContents contents;
    QString problem;
    if (!checkEntries(archivePath, &contents, &problem)) {
        *error = QStringLiteral("%1 is not signed: %2.").arg(archivePath, problem);
        return false;
    }

    const QDir folder = QFileInfo(archivePath).dir();
    const QString statementPath = folder.filePath(QLatin1String(UpdateFiles::statementName));
    const QString signaturePath = folder.filePath(QLatin1String(UpdateFiles::signatureName));
    QByteArray signature;
    // Serialised once, because the signature covers these exact bytes and the same bytes must
    // reach the disk.
    const QByteArray text = statement.text();
    // The signature goes first: a statement without its new signature is refused, never trusted.
    if (!UpdateSigner::sign(privateKeyPath, text, &signature, error) || !UpdateSigner::writeFile(signaturePath, signature, error)
        || !UpdateSigner::writeFile(statementPath, text, error))
        return false;
    *lines << QStringLiteral("Signed %1 %2 (%3) for %4: %5 files, %6 unpacked.")
                  .arg(statement.product, version, releaseType, platform)
                  .arg(contents.fileCount)
                  .arg(mebibytes(contents.unpackedSize))
           << QStringLiteral("Wrote %1 and %2. Publish the three files in the update folder's %3/.")
                  .arg(statementPath, signaturePath, platform);
    return true;
}

// Collects as many findings as it can: a failed check clears the flag and the next one still runs.
// It returns early only when a file cannot be read or the statement cannot be parsed, as later
// checks would have nothing to compare; the report then has no Result line.
bool UpdatePublishing::verify(const QString &statementPath, const QString &signaturePath, const QString &archivePath,
                              const QString &publicKeyHex, QStringList *lines)
{
    QByteArray text;
    QByteArray signature;
    QString error;
    if (!readSmallFile(statementPath, UpdateFiles::statementLimit, &text, &error)
        || !readSmallFile(signaturePath, UpdateFiles::statementLimit, &signature, &error)) {
        *lines << QStringLiteral("REFUSED: ") + error;
        return false;
    }
    bool good = true;
    // Checked over the bytes as read, before parsing, since a statement parsed and written out
    // again might differ from what was signed.
    if (isSignedBy(text, signature, publicKeyHex.toLatin1())) {
        *lines << QStringLiteral("Signature: good, made with the private half of %1.").arg(publicKeyHex);
    } else {
        *lines << QStringLiteral("Signature: REFUSED, the statement is not signed with the private half of %1 (or the "
                                 "key is not 64 hex digits).")
                      .arg(publicKeyHex);
        good = false;
    }
    UpdateStatement statement;
    // The fields are reported even after a bad signature, so the operator sees what the statement
    // claims; the flag already holds the refusal.
    if (!UpdateStatement::parse(text, &statement, &error)) {
        *lines << QStringLiteral("Statement: REFUSED, %1.").arg(error);
        return false;
    }
    *lines << QStringLiteral("Statement: %1 %2, release type %3, for %4; its archive has %5 bytes.")
                  .arg(statement.product, statement.version, statement.releaseType, statement.platform)
                  .arg(statement.size);
    if (statement.product != QLatin1String(UpdateFiles::product)) {
        *lines << QStringLiteral("Product: REFUSED, the updater takes only %1.").arg(UpdateFiles::product);
        good = false;
    }
    qint64 size = 0;
    QByteArray sha256;
    if (!hashFile(archivePath, &size, &sha256, &error)) {
        *lines << QStringLiteral("Archive: REFUSED, ") + error;
        return false;
    }
    // Both must match. The refusal prints both pairs, which tells an archive of another length
    // from one with other contents.
    if (size == statement.size && sha256 == statement.sha256) {
        *lines << QStringLiteral("Archive: size and SHA-256 match the statement.");
    } else {
        *lines << QStringLiteral("Archive: REFUSED, it has %1 bytes with SHA-256 %2; the statement says %3 bytes with "
                                 "SHA-256 %4.")
                      .arg(size)
                      .arg(QString::fromLatin1(sha256.toHex()))
                      .arg(statement.size)
                      .arg(QString::fromLatin1(statement.sha256.toHex()));
        good = false;
    }
    ArchiveContents contents;
    QString problem;
    // Runs even when the hash differs, so one run also shows problems inside the archive.
    if (checkEntries(archivePath, &contents, &problem)) {
        *lines << QStringLiteral("Entries: %1 files, %2 unpacked (at most %3), none of the launcher's per-user files.")
                      .arg(contents.fileCount)
                      .arg(mebibytes(contents.unpackedSize), mebibytes(UpdateFiles::unpackedLimit));
    } else {
        *lines << QStringLiteral("Entries: REFUSED, %1.").arg(problem);
        good = false;
    }
    // A Beta statement for linux-x86_64 and 2.4.2 reads "installed by every Beta launcher on
    // linux-x86_64 whose version is older than 2.4.2"; the platform fills both places marked %2.
    if (good)
        *lines << QStringLiteral("Result: installed by every %1 launcher on %2 whose version is older than %3, when "
                                 "published in the update folder's %2/.")
                      .arg(statement.releaseType, statement.platform, statement.version);
    else
        *lines << QStringLiteral("Result: REFUSED by every launcher.");
    return good;
}
