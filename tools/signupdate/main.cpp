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
    "  signupdate sign PRIVATE_KEY_FILE ARCHIVE\n"
    "      Writes the signature of ARCHIVE to ARCHIVE.sig (publish both side by side).\n";

int fail(const QString &error)
{
    QTextStream(stderr) << "signupdate: " << error << '\n';
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QString command = arguments.value(0);
    QTextStream out(stdout);
    QString error;

    if (command == QLatin1String("keygen") && arguments.size() == 2) {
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
    if (command == QLatin1String("sign") && arguments.size() == 3) {
        const QString signaturePath = arguments[2] + QStringLiteral(".sig");
        if (!UpdateSigner::signFile(arguments[1], arguments[2], signaturePath, &error))
            return fail(error);
        out << "Signed " << arguments[2] << ": " << signaturePath << '\n';
        return 0;
    }
    QTextStream(stderr) << usage;
    return 2;
}
