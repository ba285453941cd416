/*
 * Exercises the decision whether the player's FE_ATTRIB.bin gives way to the server's version, and
 * the renewal of the pristine copy kept beside it as FE_ATTRIB.bin.default. A table of file
 * contents, remembered checksum and scripted answer is laid out in a fresh folder,
 * needsFeAttribUpdate() is called with the checksum of the new server version, and its result, the
 * dialogs, the stored setting, the log and both files are compared with the row. The setting has
 * to be stored before the log is cleared, and the log cleared before the call under test.
 */
#include "launchersettings.h"
#include "localdata.h"
#include "scripteddesktop.h"
#include "testfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QtTest>

namespace {

QString md5Of(const QByteArray &content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

const QByteArray oldServer("server version 1");
const QByteArray newServer("server version 2");
const QByteArray playerMod("the player's modification");
// Differs from the line the refresh test expects only in "::" against "##", which tells the
// decision's log line from that of the actual refresh.
const QString updatedLine("FileChecker :: default FE_Attrib has been updated.");

} // namespace

class TestFeAttrib : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void decidesByThePristineCopy_data()
    {
        QTest::addColumn<QByteArray>("pristine"); // null: no pristine copy
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QString>("skipped");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("skippedAfter");

        // Answering No stores the checksum of the version offered, so a remembered value silences
        // the question for exactly that version.
        const QString declined = md5Of(newServer);
        QTest::newRow("1 no pristine copy") << QByteArray() << oldServer << "" << false << true << false << "";
        QTest::newRow("2 pristine is current, file modded") << newServer << playerMod << "" << false << false << false << "";
        QTest::newRow("2 pristine is current, file current") << newServer << newServer << "" << false << false << false << "";
        QTest::newRow("3 untouched old version") << oldServer << oldServer << "" << false << true << false << "";
        QTest::newRow("4 this version declined before") << oldServer << playerMod << declined << false << false << false
                                                       << declined;
        QTest::newRow("5 asked, yes") << oldServer << playerMod << "" << true << true << true << "";
        QTest::newRow("5 asked, no") << oldServer << playerMod << "" << false << false << true << declined;
        // The remembered checksum belongs to oldServer, not to the offered newServer, so the
        // question comes again and a No overwrites the old value.
        QTest::newRow("5 an older version was declined") << oldServer << playerMod << md5Of(oldServer) << false << false
                                                        << true << declined;
        // A null current content leaves the file unwritten. A missing file does not pass for an
        // untouched old version, so the player is asked.
        QTest::newRow("5 file missing, asked") << oldServer << QByteArray() << "" << true << true << true << "";
    }
    void decidesByThePristineCopy()
    {
        QFETCH(QByteArray, pristine);
        QFETCH(QByteArray, current);
        QFETCH(QString, skipped);
        QFETCH(bool, answer);
        QFETCH(bool, replace);
        QFETCH(bool, asked);
        QFETCH(QString, skippedAfter);

        TestFolder folder;
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        QDir().mkpath(folder.filePath("GLOBAL"));
        const QString path = folder.filePath("GLOBAL/FE_ATTRIB.bin");
        // isNull() and not isEmpty(): a null array means that there is no file, while an empty
        // array would mean a file of zero bytes.
        if (!current.isNull())
            folder.write("GLOBAL/FE_ATTRIB.bin", current);
        if (!pristine.isNull())
            folder.write("GLOBAL/FE_ATTRIB.bin.default", pristine);
        updateSettingsLauncher("skiped_FE_ATTRIB", skipped);
        // Queued for rows that ask nothing as well; an unused answer goes away with this row's own
        // desktop.
        desktop.answers.enqueue(answer);
        // Storing a setting logs a line too, so the log is emptied after the setup and holds just
        // what the decision writes.
        data.resetLog();

        QCOMPARE(data.needsFeAttribUpdate(path, md5Of(newServer)), replace);
        QCOMPARE(desktop.shown.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(desktop.shown[0].kind, QString("question"));
            QCOMPARE(desktop.shown[0].title, QString("Tavrix 2.4.1"));
            QCOMPARE(desktop.shown[0].text, QString("new FE_ATTRIB"));
        }
        QCOMPARE(getSettingsLauncher("skiped_FE_ATTRIB"), skippedAfter);
        // A row expects at most two lines. "5 asked, no" has a pristine copy and goes from no
        // checksum to that of newServer, so it expects the settings line alone.
        QStringList expectedLog;
        if (pristine.isNull())
            expectedLog << updatedLine;
        if (skippedAfter != skipped)
            expectedLog << QString("updateSettingsLauncher('skiped_FE_ATTRIB', '%1')").arg(skippedAfter);
        QCOMPARE(folder.logLines(), expectedLog);
        // The decision alone changes no file.
        QCOMPARE(folder.read("GLOBAL/FE_ATTRIB.bin"), current.isNull() ? QByteArray() : current);
        QCOMPARE(folder.read("GLOBAL/FE_ATTRIB.bin.default"), pristine.isNull() ? QByteArray() : pristine);
    }

    void unreadablePristineCopyCountsAsMissing()
    {
        TestFolder folder;
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        // mkpath() makes a folder under the pristine copy's name: the path exists but cannot be
        // read as a file. The outcome has to be that of row 1, replacement without a question,
        // even though the player's file is modified.
        QDir().mkpath(folder.filePath("GLOBAL/FE_ATTRIB.bin.default"));
        folder.write("GLOBAL/FE_ATTRIB.bin", playerMod);
        QVERIFY(data.needsFeAttribUpdate(folder.filePath("GLOBAL/FE_ATTRIB.bin"), md5Of(newServer)));
        QVERIFY(desktop.shown.isEmpty());
    }

    void refreshMakesTheFileThePristineCopy()
    {
        TestFolder folder;
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        QDir().mkpath(folder.filePath("GLOBAL"));
        folder.write("GLOBAL/FE_ATTRIB.bin", newServer);
        folder.write("GLOBAL/FE_ATTRIB.bin.default", oldServer);
        data.resetLog();
        // Only the copy is rewritten, from the file as it now stands; a refresh in the wrong
        // direction would bring oldServer back into FE_ATTRIB.bin.
        data.refreshFeAttribDefault(folder.filePath("GLOBAL/FE_ATTRIB.bin"));
        QCOMPARE(folder.read("GLOBAL/FE_ATTRIB.bin.default"), newServer);
        QCOMPARE(folder.read("GLOBAL/FE_ATTRIB.bin"), newServer);
        QCOMPARE(folder.logLines(), QStringList{"FileChecker ## default FE_Attrib has been updated."});
    }
};

QTEST_GUILESS_MAIN(TestFeAttrib)
#include "test_feattrib.moc"
