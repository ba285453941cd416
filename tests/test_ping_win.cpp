/*
 * Checks that pingHost() gives a round trip time for loopback addresses and returns -1 quickly for
 * text that is not a plain dotted IPv4 address. The loopback test first asks
 * icmpRefusedByTheHost() and skips itself with the reason it gets, since a missing right on the
 * host says nothing about the code. The other test needs no such question, as it expects a failure
 * anyway.
 */
#include "ping.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

namespace {

const int timeoutMs = 10000;
const quint16 unusedPort = 9;

// Under Wine the echo is a Linux ICMP socket: a raw one needs CAP_NET_RAW, a datagram one a
// group inside net.ipv4.ping_group_range. The host's /proc is on drive Z:. On Windows itself
// neither file exists and nothing is needed.
QString icmpRefusedByTheHost()
{
    QFile status(QStringLiteral("Z:/proc/self/status"));
    QFile groups(QStringLiteral("Z:/proc/sys/net/ipv4/ping_group_range"));
    // If either file cannot be read, no obstacle is known and the test goes ahead.
    if (!status.open(QIODevice::ReadOnly) || !groups.open(QIODevice::ReadOnly))
        return QString();
    qulonglong capabilities = 0;
    qulonglong group = 0;
    // CapEff is a hexadecimal mask. Gid lists the real, effective, saved and file system group, so
    // value(1) takes the effective one.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("CapEff:"))
            capabilities = line.mid(7).trimmed().toULongLong(nullptr, 16);
        else if (line.startsWith("Gid:"))
            group = line.mid(4).simplified().split(' ').value(1).toULongLong();
    }
    const QList<QByteArray> range = groups.readAll().simplified().split(' ');
    // CAP_NET_RAW is bit 13, so a mask of 2000 in hexadecimal is enough.
    const qulonglong netRaw = 1ull << 13;
    if (capabilities & netRaw)
        return QString();
    // Both ends belong to the range. The range "1 0" is empty: no group is at least 1 and at most
    // 0.
    if (range.size() == 2 && range.at(0).toULongLong() <= group && group <= range.at(1).toULongLong())
        return QString();
    return QStringLiteral("the host allows no ICMP socket to this user: no CAP_NET_RAW, group %1 outside "
                          "net.ipv4.ping_group_range (%2)")
        .arg(group)
        .arg(QString::fromLatin1(range.join(' ')));
}

} // namespace

class TestPingWin : public QObject
{
    Q_OBJECT

private slots:
    void loopbackAnswersWithinTheTimeout_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("127.0.0.1") << "127.0.0.1";
        QTest::newRow("elsewhere in the loopback range") << "127.4.5.6";
    }
    void loopbackAnswersWithinTheTimeout()
    {
        QFETCH(QString, address);
        const QString refused = icmpRefusedByTheHost();
        if (!refused.isEmpty())
            QSKIP(qPrintable(refused));
        QElapsedTimer call;
        call.start();
        const int roundTrip = pingHost(address, unusedPort, timeoutMs);
        const qint64 elapsed = call.elapsed();

        // Zero is a valid answer, because loopback can take less than a millisecond.
        QVERIFY2(roundTrip >= 0, qPrintable(QString("no answer after %1 ms").arg(elapsed)));
        QVERIFY2(elapsed < timeoutMs, qPrintable(QString::number(elapsed)));
        // Milliseconds, measured inside the call.
        QVERIFY2(roundTrip <= elapsed + 1, qPrintable(QString("%1 ms of %2").arg(roundTrip).arg(elapsed)));
    }

    void anAddressThatIsNotDottedIPv4FailsAtOnce_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "";
        QTest::newRow("a blank") << " ";
        QTest::newRow("a host name") << "localhost";
        QTest::newRow("IPv6") << "::1";
        QTest::newRow("a part above 255") << "256.1.1.1";
        QTest::newRow("five parts") << "127.0.0.1.5";
        QTest::newRow("two parts") << "127.1";
        QTest::newRow("hexadecimal") << "0x7f.0.0.1";
        QTest::newRow("a leading zero") << "127.0.0.01";
        QTest::newRow("trailing text") << "127.0.0.1 junk";
        QTest::newRow("leading blank") << " 127.0.0.1";
        QTest::newRow("trailing blank") << "127.0.0.1 ";
        // These are fullwidth digits, which QChar::isDigit() also counts as digits.
        QTest::newRow("wide digits") << QStringLiteral("\uff11\uff12\uff17.0.0.1");
    }
    void anAddressThatIsNotDottedIPv4FailsAtOnce()
    {
        QFETCH(QString, address);
        QElapsedTimer call;
        call.start();
        QCOMPARE(pingHost(address, unusedPort, timeoutMs), -1);
        // One second is a tenth of the timeout passed in, so waiting for an answer would show.
        QVERIFY2(call.elapsed() < 1000, qPrintable(QString::number(call.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestPingWin)
#include "test_ping_win.moc"
