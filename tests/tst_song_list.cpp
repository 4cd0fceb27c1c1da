#include "songdata/list/song_list.h"
#include "songdata/list/song_row.h"
#include "tests/record_fixture.h"

#include <QTest>
#include <limits>

// The compact list must read exactly like rows made one by one with
// recordToRow, and write exactly what rowToRecord and encodeRecord give.
class TestSongList : public QObject
{
    Q_OBJECT

    static std::vector<RawRecord> awkwardRecords()
    {
        std::vector<RawRecord> records;
        records.push_back(song(QStringLiteral("普通の曲"), 12, 150.5f));
        records.push_back(RawRecord().title(QByteArray(50, 'x')).location(QByteArray(100, 'L')));
        records.push_back(RawRecord()); // every text blank
        records.push_back(RawRecord()
                              .title("  lead and trail  ")
                              .artist("  a  ")
                              .genre(QByteArray("\0NUL\0", 5))
                              .flags(255)
                              .bpm(-7.5f));
        records.push_back(RawRecord()
                              .title("\xC7\xD1\xB1\xB9\xBE\xEE")
                              .artist("ends in lead\x82")
                              .genre("\x80\xA0\xFD\xFE\xFF")
                              .bpm(std::numeric_limits<float>::quiet_NaN()));
        records.push_back(RawRecord().title(sjis(QString(26, QChar(0x66F2)))).bpm(1e9f));
        return records;
    }

private Q_SLOTS:
    void cellsReadLikeRecordToRow()
    {
        SongList list;
        const auto records = awkwardRecords();
        for (const RawRecord& r : records)
            list.appendEncoded(r.bytes.constData());
        QCOMPARE(list.recordCount(), records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const SongRow expected = recordToRow(decodeRecord(records[i].bytes.constData()));
            for (int c = 0; c < cell::Count; ++c)
                QCOMPARE(list.cell(i, c), expected.cells[c]);
            const auto record = rowToRecord(expected);
            QVERIFY(record);
            QVERIFY(list.encodedRow(i) == encodeRecord(*record));
        }
    }

    // Every record comes back as loaded, and the quick test of whether the
    // export writes the same bytes agrees with comparing them.
    void loadedBytesComeBack_data()
    {
        QTest::addColumn<float>("bpm");
        QTest::addColumn<QByteArray>("artist");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        for (const float bpm : {0.0f, -0.0f, 150.0f, 150.5f, 999.0f, 1000.0f, -99.0f, -100.0f,
                                -7.5f, 0.25f, 1e9f, nan, inf, -inf}) {
            QTest::addRow("bpm %g", double(bpm)) << bpm << QByteArray("artist");
            QTest::addRow("bpm %g, padded", double(bpm)) << bpm << QByteArray(" artist");
        }
    }

    void loadedBytesComeBack()
    {
        QFETCH(float, bpm);
        QFETCH(QByteArray, artist);
        SongList list;
        std::vector<RawRecord> records = awkwardRecords();
        records.push_back(song(QStringLiteral("曲")).bpm(bpm).artist(artist));
        for (const RawRecord& r : records)
            list.appendEncoded(r.bytes.constData());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const RecordBytes loaded = list.loadedRow(i);
            QCOMPARE(QByteArray(loaded.data(), int(loaded.size())), records[i].bytes);
            QCOMPARE(list.exportsAsLoaded(i), loaded == list.encodedRow(i));
        }
    }

    void foreignTitlesGoBackOutByteForByte_data()
    {
        QTest::addColumn<QByteArray>("title");
        // UTF-8 Hangul starts with 0xED, which code page 932 reads as an NEC
        // duplicate of an IBM kanji; re-encoding the text would write the
        // IBM code instead and garble the title.
        QTest::newRow("UTF-8 Korean") << QStringLiteral("한국어 노래").toUtf8();
        // An escaped 0xEE before "EE EF" (small roman one, written back as
        // FA 40): re-encoded, the escaped byte would pair with the FA.
        QTest::newRow("escape before a duplicate")
            << QByteArray("  \x11\x11\xEF\xEE\xEE\xEE\xEE\xEE\xEE\xEF\x11");
    }

    void foreignTitlesGoBackOutByteForByte()
    {
        QFETCH(QByteArray, title);
        RawRecord raw;
        raw.title(title).artist("  " + title).flags(1).bpm(120);
        SongList list;
        list.appendEncoded(raw.bytes.constData());
        const RecordBytes out = list.encodedRow(0);
        const QByteArray bytes(out.data(), 219);
        QCOMPARE(bytes.left(50), raw.bytes.left(50));
        QByteArray artist = title;
        while (artist.startsWith(' '))
            artist.remove(0, 1);
        QCOMPARE(bytes.mid(80, 30), artist + QByteArray(30 - artist.size(), ' '));
        QVERIFY(cp932::encode(list.cell(0, cell::Title)) != raw.bytes.left(50));
    }

    void appendingARecordMatchesAppendingItsBytes()
    {
        SongList list;
        const RawRecord raw = song(QStringLiteral("ﾊﾝｶｸ title"), 3, 99.0f);
        list.append(decodeRecord(raw.bytes.constData()));
        list.appendEncoded(raw.bytes.constData());
        QCOMPARE(list.row(0).cells, list.row(1).cells);
    }

    // Records packed side by side, in parts on every core and over two
    // calls, give exactly the rows of one record at a time; so does a run
    // of blank records, which holds no text at all.
    void packingInPartsMatchesOneRowAtATime()
    {
        std::vector<RawRecord> kinds = awkwardRecords();
        kinds.push_back(RawRecord().title("caf\xC3\xA9 UTF-8").artist("   \xE6\x9B\xB2"));
        constexpr std::size_t count = 50003;
        QByteArray records;
        for (std::size_t r = 0; r < count; ++r)
            records += kinds[r * 7 % kinds.size()].bytes;
        const char* bytes = records.constData();
        const std::size_t size = std::size_t(recordLayout::size);

        SongList oneByOne;
        for (std::size_t r = 0; r < count; ++r)
            oneByOne.appendEncoded(bytes + r * size);
        // Without room taken ahead, with room for them all, for fewer (the
        // rest grows) and for many more (a file that shrank while read).
        for (const std::size_t expected : {std::size_t(0), count, std::size_t(30000), 10 * count}) {
            SongList inParts;
            if (expected > 0)
                inParts.expectRows(expected);
            inParts.appendEncodedRecords(bytes, 20011);
            inParts.appendEncodedRecords(bytes + 20011 * size, count - 20011);

            QCOMPARE(inParts.recordCount(), count);
            QCOMPARE(inParts.textBytes(), oneByOne.textBytes());
            constexpr DisplayEncoding automatic{};
            for (std::size_t r = 0; r < count; ++r) {
                QCOMPARE(inParts.rowTextBytes(r), oneByOne.rowTextBytes(r));
                QVERIFY(inParts.encodedRow(r) == oneByOne.encodedRow(r));
                QCOMPARE(inParts.textShownAsCp932(r, automatic),
                         oneByOne.textShownAsCp932(r, automatic));
                for (int c = 0; c < cell::Count; ++c)
                    QCOMPARE(inParts.cell(r, c), oneByOne.cell(r, c));
            }
        }

        // Runs packed a slice at a time, out of order, then appended: all of
        // a run, and the first records of one whose later slices were
        // packed whole (a file that shrank under its slices).
        const Parts slices(12000, 2048);
        SongList::PackedRun run(slices);
        SongList packed;
        for (const std::size_t taken : {std::size_t(12000), std::size_t(2048 + 777)}) {
            const char* const at = bytes + packed.recordCount() * size;
            for (std::size_t s = slices.size(); s-- > 0;)
                run.pack(s, at + slices.begin(s) * size, slices.end(s) - slices.begin(s));
            packed.appendPacked(run, at, taken);
        }
        QCOMPARE(packed.recordCount(), std::size_t(12000 + 2048 + 777));
        SongList inOneCall;
        inOneCall.appendEncodedRecords(bytes, packed.recordCount());
        QCOMPARE(packed.textBytes(), inOneCall.textBytes());
        for (std::size_t r = 0; r < packed.recordCount(); ++r) {
            QCOMPARE(packed.rowTextBytes(r), oneByOne.rowTextBytes(r));
            QVERIFY(packed.encodedRow(r) == oneByOne.encodedRow(r));
            QCOMPARE(packed.cell(r, cell::Bpm), oneByOne.cell(r, cell::Bpm));
        }

        const QByteArray blank = RawRecord().level(1).bpm(0).bytes.repeated(3 * 4096 + 1);
        SongList blanks;
        blanks.appendEncodedRecords(blank.constData(), 3 * 4096 + 1);
        QCOMPARE(blanks.textBytes(), std::size_t(0));
        QCOMPARE(QByteArray(blanks.encodedRow(4096).data(), int(size)), blank.left(int(size)));
    }

    // Rows made in place a chunk at a time, the chunks out of order and in
    // pieces, read exactly like rows appended one at a time, up to the
    // chunk kept last: so do rows appended after them past the room the
    // chunks took, a copy of the list, and the list stored as shown.
    void rowsMadeInPlaceMatchOneRowAtATime_data()
    {
        constexpr std::size_t chunk = SongList::LoadInPlace::chunkRecords;
        QTest::addColumn<std::size_t>("before");
        QTest::addColumn<std::size_t>("records");
        QTest::addColumn<std::size_t>("lastChunk");
        QTest::addColumn<std::size_t>("madeOfLast");
        QTest::newRow("one chunk, whole")
            << std::size_t(0) << std::size_t(5000) << std::size_t(0) << std::size_t(5000);
        QTest::newRow("three chunks, whole")
            << std::size_t(0) << 2 * chunk + 777 << std::size_t(2) << std::size_t(777);
        QTest::newRow("cut in the first")
            << std::size_t(0) << 2 * chunk + 777 << std::size_t(0) << std::size_t(1234);
        QTest::newRow("cut where the second starts")
            << std::size_t(0) << 2 * chunk + 777 << std::size_t(1) << std::size_t(0);
        QTest::newRow("after rows already there")
            << std::size_t(3) << 2 * chunk + 777 << std::size_t(2) << std::size_t(700);
    }

    void rowsMadeInPlaceMatchOneRowAtATime()
    {
        QFETCH(std::size_t, before);
        QFETCH(std::size_t, records);
        QFETCH(std::size_t, lastChunk);
        QFETCH(std::size_t, madeOfLast);
        std::vector<RawRecord> kinds = awkwardRecords();
        kinds.push_back(RawRecord().title("caf\xC3\xA9 UTF-8").artist("   \xE6\x9B\xB2"));
        const std::size_t size = std::size_t(recordLayout::size);
        const std::size_t later = 50003;
        QByteArray bytes;
        for (std::size_t r = 0; r < before + records + later; ++r)
            bytes += kinds[r * 7 % kinds.size()].bytes;
        const char* const all = bytes.constData();

        SongList list;
        for (std::size_t r = 0; r < before; ++r)
            list.appendEncoded(all + r * size);
        const char* const file = all + before * size;
        {
            SongList::LoadInPlace load(list, records);
            // The first chunk, then the last, then those between: the
            // second starts where the first ended, the last in its own room.
            std::vector<std::size_t> order{0};
            for (std::size_t c = load.chunkCount(); c-- > 1;)
                order.push_back(c);
            for (const std::size_t c : order) {
                const std::size_t begin = load.chunkBegin(c);
                const std::size_t end = c == lastChunk ? begin + madeOfLast : load.chunkEnd(c);
                load.start(c);
                for (std::size_t at = begin; at < end; at += std::min<std::size_t>(1000, end - at))
                    load.pack(c, file + at * size, std::min<std::size_t>(1000, end - at));
                load.finish(c);
            }
            load.keep(lastChunk);
        }
        const std::size_t kept =
            before + lastChunk * SongList::LoadInPlace::chunkRecords + madeOfLast;
        list.appendEncodedRecords(all + kept * size, later);

        SongList oneByOne;
        for (std::size_t r = 0; r < kept + later; ++r)
            oneByOne.appendEncoded(all + r * size);
        const auto sameRows = [&oneByOne](const SongList& got, const char* what) {
            QVERIFY2(got.recordCount() == oneByOne.recordCount(), what);
            QVERIFY2(got.textBytes() == oneByOne.textBytes(), what);
            for (std::size_t r = 0; r < got.recordCount(); ++r) {
                QVERIFY2(got.rowTextBytes(r) == oneByOne.rowTextBytes(r), what);
                QVERIFY2(got.loadedRow(r) == oneByOne.loadedRow(r), what);
                QVERIFY2(got.cell(r, cell::Title) == oneByOne.cell(r, cell::Title), what);
            }
        };
        sameRows(list, "made in place, then appended to");
        const SongList copy = list;
        sameRows(copy, "copied");
        std::vector<std::uint32_t> reversed(list.recordCount());
        for (std::size_t r = 0; r < reversed.size(); ++r)
            reversed[r] = std::uint32_t(reversed.size() - 1 - r);
        list.reorder(reversed);
        list.storeAsShown();
        list.reorder(reversed);
        sameRows(list, "stored as shown");
    }

    void marksMoveWithTheirRowsAndNothingElseChanges()
    {
        SongList list;
        for (const char* t : {"a", "b", "c"})
            list.appendEncoded(song(QString::fromLatin1(t)).bytes.constData());
        list.toggleMark(0);
        list.toggleMark(2);
        QCOMPARE(list.markedCount(), std::size_t(2));
        list.reorder({2, 1, 0});
        QCOMPARE(list.cell(0, cell::Title).trimmed(), QStringLiteral("c"));
        QCOMPARE(list.cell(0, cell::Mark), QStringLiteral("on"));
        QCOMPARE(list.cell(1, cell::Mark), QStringLiteral("off"));
        QCOMPARE(list.cell(2, cell::Mark), QStringLiteral("on"));
        list.toggleMark(0);
        QCOMPARE(list.cell(0, cell::Mark), QStringLiteral("off"));
        list.clear();
        QCOMPARE(list.recordCount(), std::size_t(0));
    }

    // Rows whose text fields are all blank leave the list without any text
    // bytes; writing them back must not hand a null buffer to memcpy (the
    // sanitized build reports that).
    void blankRowsWriteBack()
    {
        SongList list;
        const RawRecord blank = RawRecord().level(3).bpm(0);
        list.appendEncoded(blank.bytes.constData());
        list.appendEncoded(blank.bytes.constData());
        QCOMPARE(list.textBytes(), std::size_t(0));
        for (std::size_t row = 0; row < list.recordCount(); ++row) {
            const RecordBytes bytes = list.encodedRow(row);
            QCOMPARE(QByteArray(bytes.data(), int(bytes.size())), blank.bytes);
        }
    }
};

QTEST_GUILESS_MAIN(TestSongList)
#include "tst_song_list.moc"
