#include "app/csv_rows.h"
#include "songdata/list/song_list.h"
#include "tests/record_fixture.h"
#include "tests/written_text.h"

#include <QRandomGenerator>
#include <QTest>
#include <cstdio>

// The streamed CSV formats each record straight from its bytes; the CSV of a
// loaded list formats the rows packed from them. Both must give the same
// bytes for any record under any display encoding.

namespace {

// Records of bytes chosen to hit every way a field is read: runs of spaces
// (leading, inner, trailing, a whole field), ASCII with the characters a
// CSV field is quoted for, code page 932 pairs and cut pairs, UTF-8 Korean
// and Japanese, bytes of any value; the number bytes and the tempo's bits
// of any value too (NaN, the infinities, negative zero, huge numbers).
QByteArray hostileRecords(int count)
{
    QRandomGenerator random(21);
    const QByteArray pieces[] = {" ",
                                 "    ",
                                 "a",
                                 ",",
                                 "\"",
                                 "\r\n",
                                 "\n",
                                 "x,y\"z",
                                 "\x82\xa0",
                                 "\x88\x9f",
                                 "\x82",
                                 "\xb1\xb2",
                                 "\xea\xb0\x80",
                                 "\xe3\x81\x82",
                                 "\xed\x95\x9c",
                                 "\xc3\xa9",
                                 "\xff",
                                 "\x80",
                                 "\xb0\xa1",
                                 "\xa4\xa2\xa4\xa4"};
    QByteArray all;
    for (int i = 0; i < count; ++i) {
        QByteArray record(recordLayout::size, ' ');
        for (int at = 0; at < recordLayout::size;) {
            const int choice = int(random.bounded(int(std::size(pieces)) + 3));
            QByteArray piece;
            if (choice < int(std::size(pieces)))
                piece = pieces[choice];
            else if (choice == int(std::size(pieces)))
                piece = QByteArray(int(random.bounded(40)), ' ');
            else
                piece = QByteArray(1, char(random.bounded(256)));
            piece = piece.left(recordLayout::size - at);
            record.replace(at, piece.size(), piece);
            at += int(piece.size());
        }
        // Whole fields of spaces now and then, and fields with no space.
        if (i % 7 == 0)
            record.replace(recordLayout::titleOffset, recordLayout::titleWidth,
                           QByteArray(recordLayout::titleWidth, ' '));
        if (i % 11 == 0)
            record.replace(recordLayout::artistOffset, recordLayout::artistWidth,
                           QByteArray(recordLayout::artistWidth, 'A'));
        for (int offset = recordLayout::levelOffset; offset < recordLayout::locationOffset;
             ++offset)
            record[offset] = char(random.bounded(256));
        const float tempos[] = {std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                -0.0f,
                                -99.5f,
                                1e20f,
                                999.9f,
                                150.0f,
                                255.99f,
                                256.0f,
                                0.5f,
                                -0.5f,
                                1000.0f};
        if (i % 3 == 0)
            writeBpm(tempos[i / 3 % int(std::size(tempos))], record.data());
        all += record;
    }
    return all;
}

} // namespace

Q_DECLARE_METATYPE(DisplayEncoding)

class TestCsvRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordsWriteAsTheirLoadedList_data()
    {
        QTest::addColumn<DisplayEncoding>("shown");
        QTest::newRow("UTF-8 recognised") << DisplayEncoding{};
        QTest::newRow("code page 932 only") << codePage932Only;
        QTest::newRow("CP949") << DisplayEncoding{true, ForeignEncoding::Cp949};
        QTest::newRow("GBK") << DisplayEncoding{true, ForeignEncoding::Gbk};
        QTest::newRow("GBK, no UTF-8") << DisplayEncoding{false, ForeignEncoding::Gbk};
    }

    void recordsWriteAsTheirLoadedList()
    {
        QFETCH(DisplayEncoding, shown);
        const QByteArray records = hostileRecords(20000);
        const std::size_t count = std::size_t(records.size()) / recordLayout::size;
        SongList list;
        list.appendEncodedRecords(records.constData(), count);
        list.setDisplayEncoding(shown);
        const QByteArray fromList =
            writtenText([&](std::FILE* out) { return writeCsvRows(list, out); });
        // Two runs of different lengths, as a stream hands them over.
        const QByteArray fromRecords = writtenText([&](std::FILE* out) {
            CsvRecordWriter writer(shown, out);
            const std::size_t first = 12345;
            return writer.write(records.constData(), first) &&
                   writer.write(records.constData() + first * recordLayout::size, count - first);
        });
        QVERIFY(!fromList.isEmpty());
        QCOMPARE(fromList.count("\r\n") >= qsizetype(count), true);
        if (fromRecords != fromList) {
            const QList<QByteArray> a = fromRecords.split('\n'), b = fromList.split('\n');
            for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
                QCOMPARE(a[i], b[i]);
            QCOMPARE(a.size(), b.size());
        }
    }
};

QTEST_GUILESS_MAIN(TestCsvRows)
#include "tst_csv_rows.moc"
