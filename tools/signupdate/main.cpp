/*
 * Command line front end for making keys and for signing and checking updates. It picks a command
 * by its name and exact argument count, leaves the work to UpdateSigner and UpdatePublishing, and
 * prints what they return. Results go to standard output, errors and the usage after a wrong call
 * to standard error. The exit status is 0 for success, 1 for a failed or refused operation and 2
 * for a call it does not understand.
 */
#include "updatepublishing.h"
#include "updatesigner.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

namespace {

const char usage[] =
    "Usage:\n"
    "  signupdate keygen PRIVATE_KEY_FILE\n"
    "      Makes a new Ed25519 key pair: writes the private key to PRIVATE_KEY_FILE (which must not\n"
    "      exist) and prints the public key as 64 hex digits, the value of TAVRIX_UPDATE_PUBLIC_KEY.\n"
    "  signupdate public-key PRIVATE_KEY_FILE\n"
    "      Prints the public key (64 hex digits) of a private key file.\n"
    "  signupdate sign PRIVATE_KEY_FILE ARCHIVE PLATFORM VERSION RELEASE_TYPE\n"
    "      Writes the update statement launcherUpdate.txt (product, PLATFORM, VERSION, RELEASE_TYPE,\n"
    "      the size and SHA-256 of ARCHIVE) and its signature launcherUpdate.txt.sig beside ARCHIVE,\n"
    "      which must be named launcherUpdate.zip. PLATFORM is linux-x86_64 or windows-x86_64, VERSION\n"
    "      the new build's (like 2.4.2), RELEASE_TYPE its channel (like Beta). An archive holding the\n"
    "      launcher's per-user files (settings.xml, LOG.txt, news.png, user.key, portable, ...) is\n"
    "      refused. Publish the three files in <TAVRIX_UPDATE_URL><PLATFORM>/.\n"
    "  signupdate verify STATEMENT SIGNATURE ARCHIVE PUBLIC_KEY\n"
    "      Checks a published update as an updater trusting PUBLIC_KEY (64 hex digits) would, and\n"
    "      says what each check found. Exit status 0 when it would be installed.\n";

int fail(const QString &error)
{
    QTextStream(stderr) << "signupdate: " << error << '\n';
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Drops the program name, so the counts below include the command itself: sign with its five
    // operands makes 6.
    const QStringList arguments = app.arguments().mid(1);
    // value() gives an empty string when there are no arguments, where indexing would be out of
    // bounds; such a call ends at the usage below.
    const QString command = arguments.value(0);
    QTextStream out(stdout);
    QString error;

    if (command == QLatin1String("keygen") && arguments.size() == 2) {
        // The order matters: the public key is derived from the file the first call has just
        // created.
        QString hex;
        if (!UpdateSigner::createPrivateKey(arguments[1], &error) || !UpdateSigner::publicKeyHex(arguments[1], &hex, &error))
            return fail(error);
        out << hex << '\n';
        return 0;
    }
    if (command == QLatin1String("public-key") && arguments.size() == 2) {
        QString hex;
        if (!UpdateSigner::publicKeyHex(arguments[1], &hex, &error))
            return fail(error);
        out << hex << '\n';
        return 0;
    }
    if (command == QLatin1String("sign") && arguments.size() == 6) {
        QStringList lines;
        if (!UpdatePublishing::sign(arguments[1], arguments[2], arguments[3], arguments[4], arguments[5], &lines, &error))
            return fail(error);
        out << lines.join(QLatin1Char('\n')) << '\n';
        return 0;
    }
    if (command == QLatin1String("verify") && arguments.size() == 5) {
        QStringList lines;
        // A refusal is no fail() here: the report is printed either way, as it says which check
        // refused the update.
        const bool installed = UpdatePublishing::verify(arguments[1], arguments[2], arguments[3], arguments[4], &lines);
        out << lines.join(QLatin1Char('\n')) << '\n';
        return installed ? 0 : 1;
    }
    if (command == QLatin1String("-h") || command == QLatin1String("--help")) {
        out << usage;
        return 0;
    }
    // Also reached by a known command with the wrong number of arguments.
    QTextStream(stderr) << usage;
    return 2;
}
