#include "buildsettings.h"
#include "testfolder.h"
#include "updatesignature.h"
#include "updatesigning.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

namespace {

QByteArray publicKeyOf(const QString &keyPath)
{
    QByteArray output;
    return UpdateSigning::run({"public-key", keyPath}, &output) == 0 ? output.trimmed() : QByteArray();
}

} // namespace

class TestSignUpdate : public QObject
{
    Q_OBJECT

private slots:
    void keygenWritesAKeyOnlyItsOwnerCanRead()
    {
        TestFolder folder;
        QByteArray output;
        QCOMPARE(UpdateSigning::run({"keygen", folder.filePath("update.key")}, &output), 0);
        const QByteArray publicKey = output.trimmed();
        QVERIFY2(QRegularExpression("^[0-9a-f]{64}$").match(QString::fromLatin1(publicKey)).hasMatch(), output);
        QVERIFY(folder.read("update.key").startsWith("-----BEGIN PRIVATE KEY-----"));
#ifndef Q_OS_WIN
        // Unix modes; on Windows the folder's access list decides who reads the key.
        const QFile::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(folder.filePath("update.key")).permissions() & others, QFile::Permissions());
#endif
        QCOMPARE(publicKeyOf(folder.filePath("update.key")), publicKey);

        QByteArray second;
        QCOMPARE(UpdateSigning::run({"keygen", folder.filePath("other.key")}, &second), 0);
        QVERIFY(second.trimmed() != publicKey);
    }

    void keygenNeverOverwritesAKey()
    {
        TestFolder folder;
        folder.write("update.key", "the operator's only key");
        QByteArray output;
        QCOMPARE(UpdateSigning::run({"keygen", folder.filePath("update.key")}, &output), 1);
        QVERIFY2(output.contains("must not exist yet"), output);
        QCOMPARE(folder.read("update.key"), QByteArray("the operator's only key"));
    }

    void signatureHoldsOnlyForTheSignedBytesAndKey()
    {
        TestFolder folder;
        QCOMPARE(UpdateSigning::run({"keygen", folder.filePath("update.key")}), 0);
        QCOMPARE(UpdateSigning::run({"keygen", folder.filePath("other.key")}), 0);
        const QByteArray publicKey = publicKeyOf(folder.filePath("update.key"));
        const QByteArray archive = QByteArray("PK\x03\x04 an archive of the launcher", 35).repeated(1000);
        folder.write("launcherUpdate.zip", archive);

        QByteArray output;
        QCOMPARE(UpdateSigning::run({"sign", folder.filePath("update.key"), folder.filePath("launcherUpdate.zip")}, &output), 0);
        const QByteArray signature = folder.read("launcherUpdate.zip.sig");
        QCOMPARE(signature.size(), 64);
        QVERIFY(isValidUpdateSignature(archive, signature, publicKey));

        QByteArray tampered = archive;
        tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x01);
        QVERIFY(!isValidUpdateSignature(tampered, signature, publicKey));
        QVERIFY(!isValidUpdateSignature(archive + "x", signature, publicKey));
        QVERIFY(!isValidUpdateSignature(archive, signature, publicKeyOf(folder.filePath("other.key"))));
        QVERIFY(!isValidUpdateSignature(archive, signature.left(63), publicKey));
        QVERIFY(!isValidUpdateSignature(archive, signature + '\0', publicKey));
        QVERIFY(!isValidUpdateSignature(archive, QByteArray(), publicKey));
        QVERIFY(!isValidUpdateSignature(archive, signature, publicKey.left(62)));
        QVERIFY(!isValidUpdateSignature(archive, signature, "zz" + publicKey.mid(2)));
    }

    void failuresAreExplainedAndWriteNoSignature_data()
    {
        QTest::addColumn<QByteArray>("keyFile");
        QTest::addColumn<bool>("archiveExists");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("not a key") << QByteArray("not a key at all") << true << QByteArray("not an Ed25519 private key");
        QTest::newRow("no key file") << QByteArray() << true << QByteArray("Cannot read");
        QTest::newRow("no archive") << QByteArray("demo") << false << QByteArray("Cannot read");
    }

    void failuresAreExplainedAndWriteNoSignature()
    {
        QFETCH(QByteArray, keyFile);
        QFETCH(bool, archiveExists);
        QFETCH(QByteArray, message);
        TestFolder folder;
        QString keyPath = folder.filePath("update.key");
        if (keyFile == "demo")
            keyPath = UpdateSigning::demoKeyPath();
        else if (!keyFile.isEmpty())
            folder.write("update.key", keyFile);
        if (archiveExists)
            folder.write("launcherUpdate.zip", "archive");

        QByteArray output;
        QCOMPARE(UpdateSigning::run({"sign", keyPath, folder.filePath("launcherUpdate.zip")}, &output), 1);
        QVERIFY2(output.startsWith("signupdate: ") && output.contains(message), output);
        QVERIFY(!QFile::exists(folder.filePath("launcherUpdate.zip.sig")));
    }

    void wrongArgumentsShowTheUsage()
    {
        QByteArray output;
        QCOMPARE(UpdateSigning::run({}, &output), 2);
        QVERIFY(output.contains("signupdate keygen PRIVATE_KEY_FILE"));
        QCOMPARE(UpdateSigning::run({"sign", UpdateSigning::demoKeyPath()}, &output), 2);
        QCOMPARE(UpdateSigning::run({"encrypt", "x"}, &output), 2);
    }

    // The committed demo key must be the one a default build trusts, or the demo cannot update.
    void demoKeyIsTheBuiltInDefault()
    {
        QCOMPARE(publicKeyOf(UpdateSigning::demoKeyPath()), QByteArray(BuildSettings::updatePublicKeyHex));
    }
};

QTEST_GUILESS_MAIN(TestSignUpdate)
#include "test_signupdate.moc"
