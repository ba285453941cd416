/*
 * Checks that bytes protected for the current user come back unchanged, and that unusable text
 * reads back as an empty array. Each test protects its own sample at run time, so no stored
 * ciphertext is compared. Damaged and unmarked inputs are kept apart because isProtectedText
 * accepts the first and rejects the second, while unprotectForUser returns empty for both.
 */
#include "userprotection.h"

#include <QtTest>

namespace {

const QByteArray digest = "5baa61e4c9b93f3f0682250b6cf8331b7ee68fd8";
const QString marker = QStringLiteral("prot1:");

// The text with one base64 character of its protected bytes replaced by another.
QString withCharacterChanged(const QString &text, int position)
{
    QString damaged = text;
    // 'A' becomes 'B' and anything else becomes 'A', so the character always differs yet stays in
    // the base64 alphabet.
    damaged[position] = damaged.at(position) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    return damaged;
}

} // namespace

class TestUserProtectionWin : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("secret");
        QTest::newRow("password digest") << digest;
        // The explicit length keeps the zero bytes; without it the array would end at the first
        // one and be empty.
        QTest::newRow("bytes with zeros") << QByteArray("\0\x01\xfe\xff\0", 5);
        QTest::newRow("a kilobyte") << QByteArray(1024, 'k');
    }
    void roundTrip()
    {
        QFETCH(QByteArray, secret);
        const QString text = protectForUser(secret);
        QVERIFY(!text.isEmpty());
        QVERIFY(isProtectedText(text));
        QVERIFY(text.startsWith(marker));
        const QByteArray stored = QByteArray::fromBase64(text.mid(marker.size()).toLatin1());
        QVERIFY(stored.size() > secret.size());
        // A few bytes could turn up in the stored data by chance, so the 5-byte row skips this
        // check.
        if (secret.size() >= 16)
            QVERIFY(!stored.contains(secret));

        QCOMPARE(unprotectForUser(text), secret);
    }

    void aDamagedTextReadsBackEmpty_data()
    {
        QTest::addColumn<QString>("text");
        const QString good = protectForUser(digest);
        QVERIFY(!good.isEmpty());
        const int payload = good.size() - marker.size();
        QTest::newRow("first byte changed") << withCharacterChanged(good, marker.size());
        QTest::newRow("a byte in the middle changed") << withCharacterChanged(good, marker.size() + payload / 2);
        // The final characters may be padding; four from the end starts the last base64 group,
        // which carries data.
        QTest::newRow("last byte changed") << withCharacterChanged(good, good.size() - 4);
        QTest::newRow("cut short") << good.left(good.size() - 8);
        QTest::newRow("marker only") << marker;
        QTest::newRow("not base64") << marker + "!!!!not base64!!!!";
    }
    void aDamagedTextReadsBackEmpty()
    {
        QFETCH(QString, text);
        // Only the marker decides this, so even the bare marker counts as protected and failure
        // shows only in the empty result.
        QVERIFY(isProtectedText(text));
        QCOMPARE(unprotectForUser(text), QByteArray());
    }

    void aTextWithoutTheMarkerReadsBackEmpty_data()
    {
        QTest::addColumn<QString>("text");
        const QString good = protectForUser(digest);
        QVERIFY(!good.isEmpty());
        QTest::newRow("empty") << QString();
        QTest::newRow("a plain digest") << QString::fromLatin1(digest);
        QTest::newRow("protected bytes without the marker") << good.mid(marker.size());
        QTest::newRow("marker in upper case") << "PROT1:" + good.mid(marker.size());
        QTest::newRow("marker not at the start") << " " + good;
    }
    void aTextWithoutTheMarkerReadsBackEmpty()
    {
        QFETCH(QString, text);
        QVERIFY(!isProtectedText(text));
        QCOMPARE(unprotectForUser(text), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestUserProtectionWin)
#include "test_userprotection_win.moc"
