#include "buildsettings.h"
#include "testfolder.h"
#include "updatesigning.h"
#include "updatestatement.h"
#include "zipwriter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <openssl/evp.h>

namespace {

// A fresh Ed25519 key pair of OpenSSL's and its signatures.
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

    // What an operator runs: the statement names the build and the archive's exact bytes, and
    // its signature holds for the statement under the key's public half only.
    void signWritesASignedStatementOfTheArchive()
    {
        TestFolder folder;
        QCOMPARE(UpdateSigning::run({"keygen", folder.filePath("update.key")}), 0);
        QCOMPARE(UpdateSigning::run({"keygen", folder.filePath("other.key")}), 0);
        const QString archive = folder.filePath("launcherUpdate.zip");
        QVERIFY(writeZip(archive, {{"Tavrix", "new launcher", zipExecutable}, {"sub/settings.xml", "not the player's"}}));
        QByteArray output;
        QCOMPARE(UpdateSigning::run({"sign", folder.filePath("update.key"), archive, "windows-x86_64", "2.4.10", "Beta"},
                                    &output),
                 0);
        QVERIFY2(output.contains("Signed Tavrix 2.4.10 (Beta) for windows-x86_64: 2 files")
                     && output.contains("Publish the three files in the update folder's windows-x86_64/."),
                 output);
        const QByteArray bytes = folder.read("launcherUpdate.zip");
        const QByteArray statement = folder.read("launcherUpdate.txt");
        QCOMPARE(statement, "Tavrix launcher update 1\nproduct: Tavrix\nplatform: windows-x86_64\nversion: 2.4.10\n"
                            "release: Beta\nsize: " + QByteArray::number(bytes.size()) + "\nsha256: "
                                + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "\n");
        const QByteArray signature = folder.read("launcherUpdate.txt.sig");
        QCOMPARE(signature.size(), 64);
        QVERIFY(isSignedBy(statement, signature, publicKeyOf(folder.filePath("update.key"))));
        QVERIFY(!isSignedBy(statement, signature, publicKeyOf(folder.filePath("other.key"))));
        UpdateStatement read;
        QString error;
        QVERIFY2(UpdateStatement::parse(statement, &read, &error), qPrintable(error));
        QCOMPARE(read.text(), statement);
    }

    // The tool refuses what no updater would install, and what an updater would skip, before
    // anything is written.
    void signRefusesWhatAnUpdateMustNotBe_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        const QStringList good{"linux-x86_64", "2.4.2", "Beta"};
        for (const char *name : {"settings.xml", "LOG.TXT", "news.png", "user.key", "portable", "UpdaterLOG.txt",
                                 "launcherFiles.txt", "launcherUpdate.backup/Qt5Core.dll", "./settings.xml"})
            QTest::addRow("per-user file %s", name) << name << good << QByteArray("per-user files");
        QTest::newRow("entry outside the folder") << "../Tavrix" << good << QByteArray("entry outside the folder");
        QTest::newRow("not a zip") << "<not a zip>" << good << QByteArray("not a zip archive");
        QTest::newRow("another archive name") << "renamed" << good << QByteArray("must be named launcherUpdate.zip");
        QTest::newRow("version of two numbers") << "" << QStringList{"linux-x86_64", "2.4", "Beta"} << QByteArray("VERSION like 2.4.2");
        QTest::newRow("version with a leading zero") << "" << QStringList{"linux-x86_64", "2.04.1", "Beta"} << QByteArray("VERSION like 2.4.2");
        QTest::newRow("platform without processor") << "" << QStringList{"linux", "2.4.2", "Beta"} << QByteArray("PLATFORM is like");
        QTest::newRow("release with a blank") << "" << QStringList{"linux-x86_64", "2.4.2", "Be ta"} << QByteArray("RELEASE_TYPE a word");
    }

    void signRefusesWhatAnUpdateMustNotBe()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        TestFolder folder;
        QString archive = folder.filePath(entry == "renamed" ? "update.zip" : "launcherUpdate.zip");
        if (entry == "<not a zip>")
            folder.write("launcherUpdate.zip", "<html>not a zip</html>");
        else
            QVERIFY(writeZip(archive, {{"Tavrix", "new launcher", zipExecutable}, {entry.isEmpty() || entry == "renamed" ? "a.txt" : entry, "x"}}));
        QByteArray output;
        QCOMPARE(UpdateSigning::run(QStringList{"sign", UpdateSigning::demoKeyPath(), archive} + arguments, &output), 1);
        QVERIFY2(output.startsWith("signupdate: ") && output.contains(message), output);
        QVERIFY(!QFile::exists(folder.filePath("launcherUpdate.txt")));
        QVERIFY(!QFile::exists(folder.filePath("launcherUpdate.txt.sig")));
    }

    // `verify` checks a published update as the updater would and says so in words.
    void verifyTellsWhatEachCheckFound_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("as published") << "" << 0
                                      << QByteArray("Result: installed by every Beta launcher on linux-x86_64 whose "
                                                    "version is older than 2.4.2");
        QTest::newRow("archive changed") << "archive" << 1 << QByteArray("Archive: REFUSED, it has");
        QTest::newRow("statement changed") << "statement" << 1 << QByteArray("Signature: REFUSED");
        QTest::newRow("another key") << "key" << 1 << QByteArray("Signature: REFUSED");
        QTest::newRow("no signature") << "no signature" << 1 << QByteArray("REFUSED: cannot read");
    }

    void verifyTellsWhatEachCheckFound()
    {
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(QByteArray, line);
        TestFolder folder;
        const QString archive = folder.filePath("launcherUpdate.zip");
        QVERIFY(writeZip(archive, {{"Tavrix", "new launcher", zipExecutable}, {"sub/b.txt", "new b"}}));
        QCOMPARE(UpdateSigning::run({"sign", UpdateSigning::demoKeyPath(), archive, "linux-x86_64", "2.4.2", "Beta"}), 0);
        QByteArray key = BuildSettings::updatePublicKeyHex;
        if (fault == "archive")
            folder.write("launcherUpdate.zip", folder.read("launcherUpdate.zip").replace("new b", "evil"));
        else if (fault == "statement")
            folder.write("launcherUpdate.txt", folder.read("launcherUpdate.txt").replace("2.4.2", "2.4.3"));
        else if (fault == "key")
            key = QByteArray(64, '7');
        else if (fault == "no signature")
            QVERIFY(QFile::remove(folder.filePath("launcherUpdate.txt.sig")));
        QByteArray output;
        QCOMPARE(UpdateSigning::run({"verify", folder.filePath("launcherUpdate.txt"), folder.filePath("launcherUpdate.txt.sig"),
                                     archive, key},
                                    &output),
                 status);
        QVERIFY2(output.contains(line), output);
        if (status == 0)
            QVERIFY2(output.contains("Archive: size and SHA-256 match the statement.")
                         && output.contains("Entries: 2 files"),
                     output);
    }

    // One call of OpenSSL checks the statement; a key or signature of the wrong form never verifies.
    void statementSignatureHoldsOnlyForItsBytesAndKey_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("flipped statement byte") << "statement";
        QTest::newRow("flipped R byte") << "R";
        QTest::newRow("flipped S byte") << "S";
        QTest::newRow("S not reduced") << "unreduced";
        QTest::newRow("another key's signature") << "other";
        QTest::newRow("signature one byte short") << "short";
        QTest::newRow("signature one byte long") << "long";
        QTest::newRow("no signature") << "none";
        QTest::newRow("key of 62 digits") << "short key";
        QTest::newRow("key with non-hex digits") << "bad key";
    }

    void statementSignatureHoldsOnlyForItsBytesAndKey()
    {
        QFETCH(QString, damage);
        const OpenSslKey key;
        QByteArray statement = "Tavrix launcher update 1\nproduct: Tavrix\n";
        QByteArray signature = key.sign(statement);
        QByteArray publicKey = key.publicKeyHex();
        QVERIFY(isSignedBy(statement, signature, publicKey));
        if (damage == "statement")
            statement[3] = char(statement[3] ^ 0x01);
        else if (damage == "R")
            signature[5] = char(signature[5] ^ 0x01);
        else if (damage == "S")
            signature[40] = char(signature[40] ^ 0x80);
        else if (damage == "unreduced")
            signature = withUnreducedS(signature);
        else if (damage == "other")
            signature = OpenSslKey().sign(statement);
        else if (damage == "short")
            signature.chop(1);
        else if (damage == "long")
            signature.append('\0');
        else if (damage == "none")
            signature.clear();
        else if (damage == "short key")
            publicKey.chop(2);
        else if (damage == "bad key")
            publicKey.replace(0, 2, "zz");
        QVERIFY(!isSignedBy(statement, signature, publicKey));
    }

    void statementMustHaveItsExactForm_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray good = "Tavrix launcher update 1\nproduct: Tavrix\nplatform: linux-x86_64\nversion: 2.4.2\n"
                                "release: Beta\nsize: 1234\nsha256: " + QByteArray(64, 'a') + "\n";
        QTest::newRow("Windows line ends") << QByteArray(good).replace("\n", "\r\n");
        QTest::newRow("no final line feed") << good.left(good.size() - 1);
        QTest::newRow("another header") << QByteArray(good).replace("update 1", "update 2");
        QTest::newRow("lines swapped") << QByteArray(good).replace("platform: linux-x86_64\nversion: 2.4.2",
                                                                   "version: 2.4.2\nplatform: linux-x86_64");
        QTest::newRow("line missing") << QByteArray(good).replace("release: Beta\n", "");
        QTest::newRow("line added") << good + "note: x\n";
        QTest::newRow("upper-case digest") << QByteArray(good).replace(QByteArray(64, 'a'), QByteArray(64, 'A'));
        QTest::newRow("short digest") << QByteArray(good).replace(QByteArray(64, 'a'), QByteArray(62, 'a'));
        QTest::newRow("negative size") << QByteArray(good).replace("size: 1234", "size: -1");
        QTest::newRow("version with four numbers") << QByteArray(good).replace("2.4.2", "2.4.2.1");
        QTest::newRow("empty product") << QByteArray(good).replace("product: Tavrix", "product: ");
        QTest::newRow("longer than 4096 bytes") << QByteArray(good).replace("product: Tavrix", "product: " + QByteArray(5000, 'T'));
    }

    void statementMustHaveItsExactForm()
    {
        QFETCH(QByteArray, text);
        UpdateStatement statement;
        QString error;
        QVERIFY(!UpdateStatement::parse(text, &statement, &error));
        QVERIFY(!error.isEmpty());
    }

    void versionsCompareByTheirNumbers_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        QTest::newRow("patch") << "2.4.2" << "2.4.1" << true;
        QTest::newRow("ten after nine") << "2.4.10" << "2.4.9" << true;
        QTest::newRow("minor over patch") << "2.5.0" << "2.4.99" << true;
        QTest::newRow("major over the rest") << "3.0.0" << "2.99.99" << true;
        QTest::newRow("equal") << "2.4.1" << "2.4.1" << false;
        QTest::newRow("older") << "2.4.0" << "2.4.1" << false;
        QTest::newRow("older by text order only") << "2.4.9" << "2.4.10" << false;
        QTest::newRow("malformed candidate") << "2.5" << "2.4.1" << false;
        QTest::newRow("malformed current") << "2.5.0" << "2.4.1-beta" << false;
    }

    void versionsCompareByTheirNumbers()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(isNewerVersion(candidate, current), newer);
    }

    void failuresAreExplainedAndWriteNoStatement_data()
    {
        QTest::addColumn<QByteArray>("keyFile");
        QTest::addColumn<bool>("archiveExists");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("not a key") << QByteArray("not a key at all") << true << QByteArray("not an Ed25519 private key");
        QTest::newRow("no key file") << QByteArray() << true << QByteArray("Cannot read");
        QTest::newRow("no archive") << QByteArray("demo") << false << QByteArray("Cannot read");
    }

    void failuresAreExplainedAndWriteNoStatement()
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
            QVERIFY(writeZip(folder.filePath("launcherUpdate.zip"), {{"Tavrix", "new launcher", zipExecutable}}));

        QByteArray output;
        QCOMPARE(UpdateSigning::run({"sign", keyPath, folder.filePath("launcherUpdate.zip"), "linux-x86_64", "2.4.2", "Beta"},
                                    &output),
                 1);
        QVERIFY2(output.startsWith("signupdate: ") && output.contains(message), output);
        QVERIFY(!QFile::exists(folder.filePath("launcherUpdate.txt")));
        QVERIFY(!QFile::exists(folder.filePath("launcherUpdate.txt.sig")));
    }

    void wrongArgumentsShowTheUsage()
    {
        QByteArray output;
        QCOMPARE(UpdateSigning::run({}, &output), 2);
        QVERIFY(output.contains("signupdate keygen PRIVATE_KEY_FILE"));
        QCOMPARE(UpdateSigning::run({"sign", UpdateSigning::demoKeyPath(), "launcherUpdate.zip"}, &output), 2);
        QVERIFY(output.contains("signupdate sign PRIVATE_KEY_FILE ARCHIVE PLATFORM VERSION RELEASE_TYPE"));
        QCOMPARE(UpdateSigning::run({"encrypt", "x"}, &output), 2);
        QCOMPARE(UpdateSigning::run({"--help"}, &output), 0);
        QVERIFY(output.contains("signupdate verify STATEMENT SIGNATURE ARCHIVE PUBLIC_KEY"));
    }

    // The committed demo key must be the one a default build trusts, or the demo cannot update.
    void demoKeyIsTheBuiltInDefault()
    {
        QCOMPARE(publicKeyOf(UpdateSigning::demoKeyPath()), QByteArray(BuildSettings::updatePublicKeyHex));
    }
};

QTEST_GUILESS_MAIN(TestSignUpdate)
#include "test_signupdate.moc"
