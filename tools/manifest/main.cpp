// manifest: writes the file manifest that launchers verify a game folder against.

#include "atomicsave.h"
#include "buildsettings.h"
#include "gamefolderscan.h"
#include "manifestwriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    QTextStream(stderr) << "manifest: " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the file manifest of a game folder: every regular file under it (symbolic links "
                       "are skipped), sorted by path, with its MD5; launchers replace a file whose MD5 differs. "
                       "Paths are relative to the folder, with / between parts. Each manifest gets a fresh random key."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The game folder as players must have it."));
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The manifest file to write."));
    const QCommandLineOption nonStrict(QStringLiteral("non-strict"),
                                       QStringLiteral("A file that launchers only need to find present (repeatable)."),
                                       QStringLiteral("path"));
    const QCommandLineOption toDelete(QStringLiteral("delete"),
                                      QStringLiteral("A file that launchers must delete (repeatable). Deletions come "
                                                     "first, so naming a file of the folder makes launchers fetch it "
                                                     "afresh."),
                                      QStringLiteral("path"));
    parser.addOption(nonStrict);
    parser.addOption(toDelete);
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2)
        return fail(QStringLiteral("give the game folder and the output file (see --help)"));

    const QByteArray signature = QByteArray::fromHex(BuildSettings::manifestSignatureHex);
    if (signature.size() != 14)
        return fail(QStringLiteral("the build's manifest signature is not 14 bytes"));
    const QByteArray key = freshManifestKey();
    if (key.isEmpty())
        return fail(QStringLiteral("no random key could be made"));

    ScanRequest request;
    request.folder = arguments.at(0);
    request.nonStrict = parser.values(nonStrict);
    request.toDelete = parser.values(toDelete);
    request.excludedFile = arguments.at(1);
    const ScanResult scan = scanGameFolder(request);
    for (const QString &warning : scan.warnings)
        QTextStream(stderr) << "manifest: warning: " << warning << '\n';
    if (!scan.error.isEmpty())
        return fail(scan.error);

    const QString error = saveFileAtomically(arguments.at(1), writeManifest(scan.entries, signature, key));
    if (!error.isEmpty())
        return fail(QStringLiteral("cannot write '%1': %2").arg(arguments.at(1), error));

    QTextStream(stdout) << "manifest: " << scan.entries.size() << " records written to " << arguments.at(1) << '\n';
    return 0;
}
