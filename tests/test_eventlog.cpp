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
        // Text mode: Windows ends each line with CR LF, Linux with LF; earlier bytes stay as they were.
#ifdef Q_OS_WIN
        const QByteArray end = "\r\n";
#else
        const QByteArray end = "\n";
#endif
        QCOMPARE(folder.read("LOG.txt"), "Init ## earlier line\nInit ## Booting UI..." + end + end
                                             + "Quit ## Exit has been requested." + end);
    }

    void textsOutsideTheCodePageAreSubstituted()
    {
        TestFolder folder;
        writeLog(QString::fromUtf8("FileChecker::updating | удаление файла 'a'"));
        QCOMPARE(folder.logLines(), asLogged(QStringList{QString::fromUtf8("FileChecker::updating | удаление файла 'a'")}));
        QCOMPARE(folder.read("LOG.txt").left(23), QByteArray("FileChecker::updating |"));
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
