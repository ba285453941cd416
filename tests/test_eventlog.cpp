#include "eventlog.h"
#include "testfolder.h"

#include <QDir>
#include <QtTest>

class TestEventLog : public QObject
{
    Q_OBJECT

private slots:
    void linesAreAppendedExactly()
    {
        TestFolder folder;
        folder.write("LOG.txt", "Init ## earlier line\n");
        writeLog("Init ## Booting UI...");
        writeLog(QString());
        writeLog("Quit ## Exit has been requested.");
        QCOMPARE(folder.read("LOG.txt"),
                 QByteArray("Init ## earlier line\nInit ## Booting UI...\n\nQuit ## Exit has been requested.\n"));
    }

    void unwritableLogLosesOnlyTheLine()
    {
        TestFolder folder;
        QDir().mkdir("LOG.txt");
        writeLog("Init ## Booting UI...");
        QVERIFY(QFileInfo("LOG.txt").isDir());
        QVERIFY(QDir("LOG.txt").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEventLog)
#include "test_eventlog.moc"
