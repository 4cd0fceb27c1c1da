/*
 * Runs each of the 256 single bytes, and the byte pairs that can be one character, through the
 * built-in decoding tables and compares the result with a reference table read from a text file.
 * oracle loads that file, decoded turns one byte sequence into text, and the data function pairs a
 * table with its file and smallest size. Both sides write "invalid" for a refused sequence, so
 * refusals are compared like characters.
 */
#include "songdata/text/code_page_tables.h"
#include "songdata/text/exact_decoding.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTest>

Q_DECLARE_METATYPE(const codePage::DecodingTable*)

// The built-in Korean and Simplified Chinese tables against independent
// tables of Python's codecs.
class TestForeignCodePages : public QObject
{
    Q_OBJECT

    static QHash<QByteArray, char16_t> oracle(const QString& name)
    {
        QHash<QByteArray, char16_t> table;
        QFile file(QStringLiteral(TORVIN_TEST_DATA "/") + name);
        // A file that cannot be opened gives an empty table, not a failure here; the size check in
        // the test reports it.
        if (!file.open(QIODevice::ReadOnly))
            return table;
        while (!file.atEnd()) {
            const QList<QByteArray> parts = file.readLine().trimmed().split(' ');
            if (parts.size() == 2)
                table.insert(QByteArray::fromHex(parts[0]),
                             char16_t(parts[1].toUShort(nullptr, 16)));
        }
        return table;
    }

    static QString decoded(const codePage::DecodingTable& table, const QByteArray& bytes)
    {
        // Sized for one UTF-16 unit per byte, then cut to the count the decoder returns.
        QString text(bytes.size(), Qt::Uninitialized);
        const std::size_t n = exactDecoding::doubleByte(
            table, reinterpret_cast<const unsigned char*>(bytes.data()), std::size_t(bytes.size()),
            reinterpret_cast<char16_t*>(text.data()));
        if (n == exactDecoding::notValid)
            return QStringLiteral("invalid");
        text.truncate(qsizetype(n));
        return text;
    }

private Q_SLOTS:
    void everySequenceMatchesTheOracle_data()
    {
        QTest::addColumn<const codePage::DecodingTable*>("table");
        QTest::addColumn<QString>("oracleFile");
        QTest::addColumn<int>("minimumSize");
        QTest::addColumn<QByteArray>("euroByte");
        QTest::newRow("CP949") << &codePage::cp949Decoding << QStringLiteral("cp949-decode.txt")
                               << 17000 << QByteArray();
        // Windows code page 936 adds the euro sign at 0x80 to GBK; charts
        // written on Chinese Windows hold it there.
        QTest::newRow("GBK") << &codePage::gbkDecoding << QStringLiteral("gbk-decode.txt") << 21000
                             << QByteArray("\x80");
    }

    void everySequenceMatchesTheOracle()
    {
        QFETCH(const codePage::DecodingTable*, table);
        QFETCH(QString, oracleFile);
        QFETCH(int, minimumSize);
        QFETCH(QByteArray, euroByte);
        QHash<QByteArray, char16_t> expected = oracle(oracleFile);
        // A missing or cut reference file must fail here: with an empty one, a decoder that
        // refuses everything would pass.
        QVERIFY(expected.size() > minimumSize);
        if (!euroByte.isEmpty())
            expected.insert(euroByte, u'€');
        const auto expectedText = [&expected](const QByteArray& bytes) {
            return expected.contains(bytes) ? QString(QChar(expected.value(bytes)))
                                            : QStringLiteral("invalid");
        };
        QStringList mismatches;
        for (int lead = 0; lead < 256; ++lead) {
            const QByteArray single(1, char(lead));
            if (decoded(*table, single) != expectedText(single))
                mismatches << QString::fromLatin1(single.toHex());
            // A byte pair is one character or not valid at all.
            for (int trail = 0; trail < 256 && lead >= 0x80 && !expected.contains(single);
                 ++trail) {
                // Reached only for leads from 0x80 that are no character alone. For GBK the lead
                // 0x80 is skipped, because the euro sign was added to the expected table above.
                const QByteArray pair = single + char(trail);
                if (decoded(*table, pair) != expectedText(pair))
                    mismatches << QString::fromLatin1(pair.toHex());
            }
        }
        // At most 20 sequences are printed, in hex.
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.mid(0, 20).join(u' ')));
    }
};

QTEST_GUILESS_MAIN(TestForeignCodePages)
#include "tst_foreign_code_pages.moc"
