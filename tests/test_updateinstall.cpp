#include "archivestaging.h"
#include "foldersnapshot.h"
#include "launcherreplacement.h"
#include "testfolder.h"
#include "updatefolder.h"
#include "updateinstaller.h"
#include "updatesigning.h"
#include "zipwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

Q_DECLARE_METATYPE(QVector<ZipEntry>)

namespace {

const QString launcherProgram = QStringLiteral("Tavrix");

// A launcher folder below the test folder, so an entry that climbs out would land beside it.
struct LauncherFolder {
    TestFolder root;
    QString path = root.filePath("launcher");

    LauncherFolder()
    {
        QDir().mkpath(path + "/sub");
        write("Tavrix", "old launcher", zipExecutable);
        write("sub/b.txt", "old b");
        write("keep.txt", "not in the archive");
    }

    QString filePath(const QString &name) const { return QDir(path).filePath(name); }
    QByteArray read(const QString &name) const
    {
        QFile file(filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void write(const QString &name, const QByteArray &content, quint32 mode = 0100644) const
    {
        QFile file(filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        const QFile::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                            | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const QFile::Permissions executable = QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup
                                              | QFileDevice::ExeOther;
        QFile::setPermissions(filePath(name), (mode & 0111) ? readable | executable : readable);
    }
    QString archive() const { return UpdateFolder::archivePath(path); }
    QString staging() const { return UpdateFolder::stagingPath(path); }
};

QVector<ZipEntry> goodUpdate()
{
    return {
        {"Tavrix", "new launcher", zipExecutable},
        {"sub/", QByteArray(), zipDirectory},
        {"sub/b.txt", "new b"},
        {"sub/deeper/a.txt", "new a"},
        {"empty/", QByteArray(), zipDirectory},
    };
}

QByteArray demoPublicKey()
{
    QByteArray output;
    UpdateSigning::run({"public-key", UpdateSigning::demoKeyPath()}, &output);
    return output.trimmed();
}

QByteArray signatureOf(const QString &archivePath, const QString &keyPath)
{
    if (!UpdateSigning::sign(keyPath, archivePath))
        return QByteArray();
    QFile file(archivePath + ".sig");
    const QByteArray signature = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.remove();
    return signature;
}

} // namespace

class TestUpdateInstall : public QObject
{
    Q_OBJECT

private slots:
    void stagedArchiveReplacesTheLauncherFiles()
    {
        LauncherFolder launcher;
        QVERIFY(writeZip(launcher.archive(), goodUpdate()));
        const FolderSnapshot before = snapshotOf(launcher.path);

        const UpdateOutcome staged = stageArchive(launcher.archive(), launcher.staging(), launcher.path);
        QVERIFY2(staged.succeeded(), qPrintable(staged.detail));
        FolderSnapshot untouched = snapshotOf(launcher.path);
        for (const QString &key : untouched.keys()) {
            if (key.startsWith("launcherUpdate.staging"))
                untouched.remove(key);
        }
        QCOMPARE(untouched, before);

        const UpdateOutcome moved = moveStagedFiles(launcher.staging(), launcher.path, launcherProgram);
        QVERIFY2(moved.succeeded(), qPrintable(moved.detail));
        QCOMPARE(launcher.read("Tavrix"), QByteArray("new launcher"));
        QCOMPARE(launcher.read("sub/b.txt"), QByteArray("new b"));
        QCOMPARE(launcher.read("sub/deeper/a.txt"), QByteArray("new a"));
        QCOMPARE(launcher.read("keep.txt"), QByteArray("not in the archive"));
        QVERIFY(QFileInfo(launcher.filePath("empty")).isDir());
#ifndef Q_OS_WIN
        QVERIFY(QFileInfo(launcher.filePath("Tavrix")).isExecutable());
#endif

        UpdateFolder::removeLeftovers(launcher.path);
        QVERIFY(!QFileInfo::exists(launcher.staging()));
        QVERIFY(!QFileInfo::exists(launcher.archive()));
    }

    void unsafeEntriesRefuseTheWholeArchive_data()
    {
        QTest::addColumn<QVector<ZipEntry>>("entries");
        const QString outside = QDir::tempPath() + "/tavrix-outside-" + QString::number(QCoreApplication::applicationPid());
        QTest::newRow("parent") << QVector<ZipEntry>{{"../evil.txt", "x"}};
        QTest::newRow("parent inside") << QVector<ZipEntry>{{"sub/../../evil.txt", "x"}};
        QTest::newRow("parent, backslashes") << QVector<ZipEntry>{{"..\\..\\evil.txt", "x"}};
        QTest::newRow("absolute") << QVector<ZipEntry>{{outside + "/evil.txt", "x"}};
        QTest::newRow("drive") << QVector<ZipEntry>{{"C:/evil.txt", "x"}};
        QTest::newRow("drive relative") << QVector<ZipEntry>{{"C:evil.txt", "x"}};
        QTest::newRow("symlink") << QVector<ZipEntry>{{"link", "../..", zipSymlink}};
        QTest::newRow("file through a symlink")
            << QVector<ZipEntry>{{"link", outside.toUtf8(), zipSymlink}, {"link/evil.txt", "x"}};
        QTest::newRow("named pipe") << QVector<ZipEntry>{{"pipe", QByteArray(), 0010644}};
    }

    void unsafeEntriesRefuseTheWholeArchive()
    {
        QFETCH(QVector<ZipEntry>, entries);
        LauncherFolder launcher;
        // Good entries first: even they must not be written.
        QVERIFY(writeZip(launcher.archive(), goodUpdate() + entries));
        const FolderSnapshot before = snapshotOf(launcher.root.path());

        const UpdateOutcome outcome = stageArchive(launcher.archive(), launcher.staging(), launcher.path);
        QCOMPARE(int(outcome.error), int(UpdateError::UnsafeArchive));
        QCOMPARE(snapshotOf(launcher.root.path()), before);
        QVERIFY(!QFileInfo::exists(QDir::tempPath() + "/tavrix-outside-" + QString::number(QCoreApplication::applicationPid())));
    }

    void damagedArchiveLeavesNothingStaged_data()
    {
        QTest::addColumn<bool>("isZip");
        QTest::newRow("not a zip") << false;
        QTest::newRow("entry fails its checksum") << true;
    }

    void damagedArchiveLeavesNothingStaged()
    {
        QFETCH(bool, isZip);
        LauncherFolder launcher;
        if (isZip) {
            QVERIFY(writeZip(launcher.archive(), goodUpdate()));
            QFile file(launcher.archive());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            const int at = bytes.indexOf("new a");
            QVERIFY(at > 0);
            bytes[at] = 'N';
            file.seek(0);
            file.write(bytes);
            file.close();
        } else {
            QFile file(launcher.archive());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<html>502 Bad Gateway</html>");
        }
        const FolderSnapshot before = snapshotOf(launcher.path);

        const UpdateOutcome outcome = stageArchive(launcher.archive(), launcher.staging(), launcher.path);
        QCOMPARE(int(outcome.error), int(UpdateError::DamagedArchive));
        QCOMPARE(snapshotOf(launcher.path), before);
    }

#ifndef Q_OS_WIN
    // Unix modes; Windows files have none.
    void permissionsComeFromTheArchiveOrTheReplacedFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("mode");
        QTest::addColumn<bool>("executable");
        QTest::newRow("executable entry") << "new-program" << zipExecutable << true;
        QTest::newRow("plain entry") << "sub/b.txt" << quint32(0100644) << false;
        QTest::newRow("no mode, new file") << "new.txt" << quint32(0) << false;
        QTest::newRow("no mode, replaces a program") << "Tavrix" << quint32(0) << true;
        QTest::newRow("owner only") << "secret.txt" << quint32(0100600) << false;
    }

    void permissionsComeFromTheArchiveOrTheReplacedFile()
    {
        QFETCH(QString, name);
        QFETCH(quint32, mode);
        QFETCH(bool, executable);
        LauncherFolder launcher;
        QVERIFY(writeZip(launcher.archive(), {{name, "content", mode}}));
        QVERIFY(stageArchive(launcher.archive(), launcher.staging(), launcher.path).succeeded());
        QVERIFY(moveStagedFiles(launcher.staging(), launcher.path, launcherProgram).succeeded());

        const QFileInfo installed(launcher.filePath(name));
        QCOMPARE(launcher.read(name), QByteArray("content"));
        QVERIFY(installed.permission(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(installed.permission(QFileDevice::ExeOwner), executable);
        QCOMPARE(installed.permission(QFileDevice::ReadOther), mode == 0 || (mode & 04) != 0);
    }
#endif

    void conflictStopsTheMoveBeforeAnyFileChanges_data()
    {
        QTest::addColumn<QString>("occupied");
        QTest::addColumn<bool>("occupiedByFolder");
        QTest::addColumn<QString>("entry");
        QTest::newRow("file where a folder goes") << "docs" << false << "docs/readme.txt";
        QTest::newRow("folder where a file goes") << "docs" << true << "docs";
    }

    void conflictStopsTheMoveBeforeAnyFileChanges()
    {
        QFETCH(QString, occupied);
        QFETCH(bool, occupiedByFolder);
        QFETCH(QString, entry);
        LauncherFolder launcher;
        if (occupiedByFolder)
            QVERIFY(QDir().mkpath(launcher.filePath(occupied + "/inner")));
        else
            launcher.write(occupied, "in the way");
        QVERIFY(writeZip(launcher.archive(), goodUpdate() + QVector<ZipEntry>{{entry, "x"}}));
        QVERIFY(stageArchive(launcher.archive(), launcher.staging(), launcher.path).succeeded());
        FolderSnapshot before = snapshotOf(launcher.path);

        const UpdateOutcome outcome = moveStagedFiles(launcher.staging(), launcher.path, launcherProgram);
        QCOMPARE(int(outcome.error), int(UpdateError::ReplaceFailed));
        QCOMPARE(snapshotOf(launcher.path), before);
    }

    void leftoversGoButNothingBehindASymlink()
    {
        LauncherFolder launcher;
        const QString outside = launcher.root.filePath("outside");
        QVERIFY(QDir().mkpath(outside + "/deep"));
        QFile precious(outside + "/deep/precious.txt");
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("keep me");
        precious.close();
        QVERIFY(QFile::link(outside, launcher.staging()));
        QVERIFY(writeZip(launcher.archive(), goodUpdate()));

        UpdateFolder::removeLeftovers(launcher.path);
        QVERIFY(!QFileInfo(launcher.staging()).isSymLink());
        QVERIFY(!QFileInfo::exists(launcher.archive()));
        QVERIFY(QFileInfo::exists(outside + "/deep/precious.txt"));

        // A real staging folder of an interrupted run goes with everything in it.
        QVERIFY(QDir().mkpath(launcher.staging() + "/sub/deeper"));
        QFile half(launcher.staging() + "/sub/deeper/half.txt");
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.close();
        UpdateFolder::removeLeftovers(launcher.path);
        QVERIFY(!QFileInfo::exists(launcher.staging()));
    }

    void onlyASignedArchiveIsInstalled_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("archive changed after signing") << "tamper";
        QTest::newRow("signed with another key") << "other key";
        QTest::newRow("signature cut short") << "short";
        QTest::newRow("no signature") << "empty";
    }

    void onlyASignedArchiveIsInstalled()
    {
        QFETCH(QString, damage);
        LauncherFolder launcher;
        const QByteArray publicKey = demoPublicKey();
        QCOMPARE(publicKey.size(), 64);
        QVERIFY(writeZip(launcher.archive(), goodUpdate()));
        QByteArray signature = signatureOf(launcher.archive(), UpdateSigning::demoKeyPath());
        QCOMPARE(signature.size(), 64);
        const FolderSnapshot before = snapshotOf(launcher.path);

        // The good signature installs; every damaged variant changes nothing.
        {
            LauncherFolder good;
            QVERIFY(QFile::copy(launcher.archive(), good.archive()));
            const UpdateOutcome installed = installUpdate(good.path, signature, publicKey, launcherProgram);
            QVERIFY2(installed.succeeded(), qPrintable(installed.detail));
            QCOMPARE(good.read("Tavrix"), QByteArray("new launcher"));
        }

        if (damage == "tamper") {
            QFile file(launcher.archive());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            bytes[bytes.indexOf("new launcher")] = 'N';
            file.seek(0);
            file.write(bytes);
        } else if (damage == "other key") {
            QVERIFY(UpdateSigning::run({"keygen", launcher.root.filePath("other.key")}) == 0);
            signature = signatureOf(launcher.archive(), launcher.root.filePath("other.key"));
            QCOMPARE(signature.size(), 64);
        } else if (damage == "short") {
            signature.chop(1);
        } else {
            signature.clear();
        }
        const FolderSnapshot damaged = snapshotOf(launcher.path);

        const UpdateOutcome outcome = installUpdate(launcher.path, signature, publicKey, launcherProgram);
        QCOMPARE(int(outcome.error), int(UpdateError::Signature));
        QCOMPARE(snapshotOf(launcher.path), damaged);
        QCOMPARE(launcher.read("Tavrix"), before.value("Tavrix"));
    }
};

QTEST_GUILESS_MAIN(TestUpdateInstall)
#include "test_updateinstall.moc"
