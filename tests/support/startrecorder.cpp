// Stands in for the launcher in updater tests: each start appends the MD5 of its own program
// file and its working directory to launcher-started.txt beside it, so a test can tell
// which build was started, and where.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QFile self(QCoreApplication::applicationFilePath());
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!self.open(QIODevice::ReadOnly) || !md5.addData(&self))
        return 1;
    QFile record(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("launcher-started.txt")));
    if (!record.open(QIODevice::WriteOnly | QIODevice::Append))
        return 1;
    record.write(md5.result().toHex() + ' ' + QFile::encodeName(QDir::currentPath()) + '\n');
    return 0;
}
