#include "buildsettings.h"
#include "testfolder.h"
#include "updatesignature.h"
#include "updatesigning.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// A fresh Ed25519 key pair of OpenSSL's, and its signatures and verdicts to compare with.
struct OpenSslKey {
    EVP_PKEY *key = nullptr;

    OpenSslKey()
    {
        EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
    }
    ~OpenSslKey() { EVP_PKEY_free(key); }

    QByteArray publicKeyHex() const
    {
        unsigned char raw[32];
        size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key, raw, &size);
        return QByteArray(reinterpret_cast<const char *>(raw), int(size)).toHex();
    }
    QByteArray sign(const QByteArray &message) const
    {
        unsigned char signature[64];
        size_t size = sizeof signature;
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(context, signature, &size, reinterpret_cast<const unsigned char *>(message.constData()),
                       size_t(message.size()));
        EVP_MD_CTX_free(context);
        return QByteArray(reinterpret_cast<const char *>(signature), int(size));
    }
    // OpenSSL's own check, which takes the whole message at once.
    bool verifies(const QByteArray &message, const QByteArray &signature) const
    {
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key);
        const bool valid = EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.constData()),
                                            size_t(signature.size()),
                                            reinterpret_cast<const unsigned char *>(message.constData()),
                                            size_t(message.size()))
                           == 1;
        EVP_MD_CTX_free(context);
        return valid;
    }
};

// S + L, little-endian: the same point, but an S that is not reduced, which must not verify.
QByteArray withUnreducedS(QByteArray signature)
{
    static const QByteArray order = QByteArray::fromHex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    int carry = 0;
    for (int i = 0; i < 32; ++i) {
        const int sum = quint8(signature[32 + i]) + quint8(order[i]) + carry;
        signature[32 + i] = char(sum & 0xff);
        carry = sum >> 8;
    }
    return signature;
}

QByteArray publicKeyOf(const QString &keyPath)
{
    QByteArray output;
    return UpdateSigning::run({"public-key", keyPath}, &output) == 0 ? output.trimmed() : QByteArray();
}

// The updater checks the archive as it reads it from disk; a buffer stands in for the file.
bool isValidSignatureOf(const QByteArray &archive, const QByteArray &signature, const QByteArray &publicKey)
{
    QBuffer file;
    file.setData(archive);
    return file.open(QIODevice::ReadOnly) && isValidUpdateSignature(file, signature, publicKey);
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
        const QByteArray archive = QByteArrayLiteral("PK\x03\x04 an archive of the launcher").repeated(1000);
        folder.write("launcherUpdate.zip", archive);

        QByteArray output;
        QCOMPARE(UpdateSigning::run({"sign", folder.filePath("update.key"), folder.filePath("launcherUpdate.zip")}, &output), 0);
        const QByteArray signature = folder.read("launcherUpdate.zip.sig");
        QCOMPARE(signature.size(), 64);
        QVERIFY(isValidSignatureOf(archive, signature, publicKey));

        QByteArray tampered = archive;
        tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x01);
        QVERIFY(!isValidSignatureOf(tampered, signature, publicKey));
        QVERIFY(!isValidSignatureOf(archive + "x", signature, publicKey));
        QVERIFY(!isValidSignatureOf(archive, signature, publicKeyOf(folder.filePath("other.key"))));
        QVERIFY(!isValidSignatureOf(archive, signature.left(63), publicKey));
        QVERIFY(!isValidSignatureOf(archive, signature + '\0', publicKey));
        QVERIFY(!isValidSignatureOf(archive, QByteArray(), publicKey));
        QVERIFY(!isValidSignatureOf(archive, signature, publicKey.left(62)));
        QVERIFY(!isValidSignatureOf(archive, signature, "zz" + publicKey.mid(2)));
    }

    // The archive is checked as it is read, in pieces, by a check of our own: it must give
    // OpenSSL's verdict, which needs the whole archive in memory, on every kind of signature.
    void streamedCheckGivesOpenSslsVerdict_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("valid");
        const QList<int> sizes{0, 1, 1000, (1 << 20) - 1, (1 << 20) + 1, 3 << 20};
        const QStringList damages{"flipped archive byte", "flipped R byte", "flipped S byte", "S not reduced",
                                  "all zeros", "another key's signature"};
        for (int size : sizes) {
            QTest::addRow("%d bytes, signed", size) << size << QString() << true;
            for (const QString &damage : damages)
                QTest::addRow("%d bytes, %s", size, qPrintable(damage)) << size << damage << false;
        }
    }

    void streamedCheckGivesOpenSslsVerdict()
    {
        QFETCH(int, size);
        QFETCH(QString, damage);
        QFETCH(bool, valid);
        const OpenSslKey key;
        QByteArray archive(size, Qt::Uninitialized);
        if (size > 0)
            RAND_bytes(reinterpret_cast<unsigned char *>(archive.data()), size);
        QByteArray signature = key.sign(archive);
        QCOMPARE(signature.size(), 64);
        if (damage == "flipped archive byte" && archive.isEmpty())
            archive.append('x');
        else if (damage == "flipped archive byte")
            archive[size / 2] = char(archive[size / 2] ^ 0x40);
        else if (damage == "flipped R byte")
            signature[5] = char(signature[5] ^ 0x01);
        else if (damage == "flipped S byte")
            signature[40] = char(signature[40] ^ 0x80);
        else if (damage == "S not reduced")
            signature = withUnreducedS(signature);
        else if (damage == "all zeros")
            signature.fill('\0');
        else if (damage == "another key's signature")
            signature = OpenSslKey().sign(archive);

        QCOMPARE(key.verifies(archive, signature), valid);
        QCOMPARE(isValidSignatureOf(archive, signature, key.publicKeyHex()), valid);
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
