#include "songdata/compare/cell_compare.h"
#include "songdata/compare/sort_key.h"
#include "songdata/list/song_sort.h"
#include "songdata/parallel/parallel_for.h"
#include "songdata/text/cp932.h"
#include "tests/record_fixture.h"

#include <QTest>
#include <algorithm>
#include <numeric>
#include <string>

class TestCellCompare : public QObject
{
    Q_OBJECT

    static SongList listOf(const QStringList& titles)
    {
        SongList list;
        int level = 0;
        for (const QString& t : titles)
            list.appendEncoded(song(t, level++).bytes.constData());
        return list;
    }

    static QStringList levels(const SongList& list)
    {
        QStringList out;
        for (std::size_t i = 0; i < list.recordCount(); ++i)
            out << list.cell(i, cell::Level).trimmed();
        return out;
    }

    static QStringList titles(const SongList& list)
    {
        QStringList out;
        for (std::size_t i = 0; i < list.recordCount(); ++i)
            out << list.cell(i, cell::Title).trimmed();
        return out;
    }

    // The order of a column both ways, each after a BPM sort so that nothing
    // is in order already, against a plain stable sort, on 1, 2, 3 and 15
    // workers: the same order on any number of threads.
    static void sortsAsAWholeSortDoes(SongList& list, int column)
    {
        static std::size_t workers = 1;
        setWorkerCountForTesting([] { return workers; });
        for (const std::size_t count : {1, 2, 3, 15}) {
            workers = count;
            for (const SortOrder order : {SortOrder::Ascending, SortOrder::Descending}) {
                list.reorder(sortedOrder(list, cell::Bpm, SortOrder::Descending));
                const bool same =
                    sortedOrder(list, column, order) == wholeStableSort(list, column, order);
                if (!same)
                    setWorkerCountForTesting(nullptr);
                QVERIFY2(same, qPrintable(QStringLiteral("%1 workers").arg(count)));
            }
        }
        setWorkerCountForTesting(nullptr);
    }

    static void sortsByLocationAsAWholeSortDoes(SongList& list)
    {
        sortsAsAWholeSortDoes(list, cell::Location);
    }

private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("levels as numbers") << QStringLiteral("  3") << QStringLiteral(" 12") << -1;
        QTest::newRow("ranks as numbers") << QStringLiteral("3") << QStringLiteral("12") << -1;
        QTest::newRow("negative bpm") << QStringLiteral(" -8") << QStringLiteral("  0") << -1;
        QTest::newRow("two negatives") << QStringLiteral("-10") << QStringLiteral(" -8") << -1;
        // Equal numbers and texts equal but for case are told apart by
        // their exact text, so that only identical cells tie.
        QTest::newRow("leading zeros") << QStringLiteral("050") << QStringLiteral(" 50") << 1;
        QTest::newRow("zeros in a title") << QStringLiteral("7") << QStringLiteral("007") << 1;
        QTest::newRow("minus zero") << QStringLiteral("-0") << QStringLiteral("0") << -1;
        QTest::newRow("identical numbers") << QStringLiteral(" 50") << QStringLiteral(" 50") << 0;
        QTest::newRow("equal numbers, then the text")
            << QStringLiteral("  8") << QStringLiteral("8") << -1;
        QTest::newRow("number before text") << QStringLiteral("999") << QStringLiteral("a") << -1;
        QTest::newRow("text after number") << QStringLiteral("NaN") << QStringLiteral("  1") << 1;
        QTest::newRow("mark column") << QStringLiteral("off") << QStringLiteral("on") << -1;
        QTest::newRow("case, then the exact text")
            << QStringLiteral("abc") << QStringLiteral("ABC") << 1;
        QTest::newRow("identical texts") << QStringLiteral("abc") << QStringLiteral("abc") << 0;
        QTest::newRow("case ignored, then letters")
            << QStringLiteral("Apple") << QStringLiteral("banana") << -1;
        QTest::newRow("full-width case") << QStringLiteral("ＡＢ") << QStringLiteral("ａｂ") << -1;
        QTest::newRow("case before length")
            << QStringLiteral("abcdefghij") << QStringLiteral("ABCDEFGHIJ") << 1;
        QTest::newRow("shorter first") << QStringLiteral("ab") << QStringLiteral("abc") << -1;
        QTest::newRow("trailing spaces count")
            << QStringLiteral("ab  ") << QStringLiteral("abc") << -1;
        QTest::newRow("by code point") << QStringLiteral("あ") << QStringLiteral("ア") << -1;
        QTest::newRow("digits and text") << QStringLiteral("12a") << QStringLiteral("9") << 1;
        QTest::newRow("plus is text") << QStringLiteral("+1") << QStringLiteral("5") << 1;
        QTest::newRow("long numbers") << QStringLiteral("123456789012345678901")
                                      << QStringLiteral("99999999999999999999") << 1;
        QTest::newRow("long negative numbers") << QStringLiteral("-123456789012345678901")
                                               << QStringLiteral("-99999999999999999999") << -1;
        // A number has spaces before or after its digits, never inside.
        QTest::newRow("space inside is text") << QStringLiteral("1 2") << QStringLiteral("12") << 1;
        QTest::newRow("spaces inside, among numbers")
            << QStringLiteral("1 2 3") << QStringLiteral("124") << 1;
        QTest::newRow("space after the minus is text")
            << QStringLiteral("- 5") << QStringLiteral("9") << 1;
        QTest::newRow("padded title is a number")
            << QStringLiteral("12") + QString(48, u' ') << QStringLiteral(" 9") << 1;
        QTest::newRow("lone minus is text") << QStringLiteral("-") << QStringLiteral("a") << -1;
        // Case beyond the basic plane folds a whole code point at a time.
        QTest::newRow("Deseret case ignored, then letters")
            << QStringLiteral("\U00010400b") << QStringLiteral("\U00010428a") << 1;
        QTest::newRow("Osage case ignored, then letters")
            << QStringLiteral("\U000104B0z") << QStringLiteral("\U000104D8a") << 1;
        QTest::newRow("Adlam case ignored, then letters")
            << QStringLiteral("\U0001E900z") << QStringLiteral("\U0001E922a") << 1;
        QTest::newRow("Deseret case, then the exact text")
            << QStringLiteral("\U00010428") << QStringLiteral("\U00010400") << 1;
        QTest::newRow("lone surrogates as they are")
            << QString(QChar(0xD801)) + u'b' << QString(QChar(0xDC28)) + u'a' << -1;
    }

    void order()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        const auto sign = [](int v) { return (v > 0) - (v < 0); };
        QCOMPARE(sign(compareCells(a, b)), expected);
        QCOMPARE(sign(compareCells(b, a)), -expected);
        const int byKey = compareSortKeys(sortKey(a), sortKey(b));
        const bool decided = byKey != 0;
        if (decided)
            QCOMPARE(sign(byKey), expected);
        if (expected == 0)
            QVERIFY(!decided);
    }

    // UTF-8 titles beyond the basic plane sort without regard to case, a
    // whole code point at a time, and then by their exact text.
    void lettersBeyondTheBasicPlaneSortWithoutCase()
    {
        SongList list;
        for (const QString& t : {QStringLiteral("\U00010428b"), QStringLiteral("\U00010400c"),
                                 QStringLiteral("\U00010400a"), QStringLiteral("\U00010428a")})
            list.appendEncoded(RawRecord().title(t.toUtf8()).flags(0).bytes.constData());
        sortRows(list, cell::Title, SortOrder::Ascending);
        QCOMPARE(titles(list),
                 QStringList({"\U00010400a", "\U00010428a", "\U00010428b", "\U00010400c"}));
    }

    // Folding a unit of a pair on its own relies on this: no character
    // folds to one of another plane, so a folded text is as long.
    void caseFoldingKeepsThePlane()
    {
        for (char32_t c = 0; c <= 0x10FFFF; ++c)
            QCOMPARE(QChar::toCaseFolded(c) > 0xFFFF, c > 0xFFFF);
    }

    void onlyIdenticalCellsKeepTheirOrder()
    {
        // Levels 0 … 5 in load order tell the two "b1" rows apart.
        SongList list = listOf({QStringLiteral("b1"), QStringLiteral("A"), QStringLiteral("B1"),
                                QStringLiteral("a"), QStringLiteral("b1"), QStringLiteral("c")});
        sortRows(list, cell::Title, SortOrder::Ascending);
        QCOMPARE(titles(list), QStringList({"A", "a", "B1", "b1", "b1", "c"}));
        QCOMPARE(levels(list), QStringList({"1", "3", "2", "0", "4", "5"}));
        sortRows(list, cell::Title, SortOrder::Descending);
        QCOMPARE(titles(list), QStringList({"c", "b1", "b1", "B1", "a", "A"}));
        QCOMPARE(levels(list), QStringList({"5", "0", "4", "2", "3", "1"}));
    }

    void aSecondClickReversesEqualNumbers()
    {
        SongList list = listOf({QStringLiteral("007"), QStringLiteral("7"), QStringLiteral("  7"),
                                QStringLiteral("8")});
        sortRows(list, cell::Title, SortOrder::Ascending);
        const QStringList ascending = titles(list);
        QCOMPARE(ascending, QStringList({"7", "007", "7", "8"}));
        QCOMPARE(levels(list), QStringList({"2", "0", "1", "3"}));
        sortRows(list, cell::Title, SortOrder::Descending);
        QCOMPARE(levels(list), QStringList({"3", "1", "0", "2"}));
    }

    void sortingByNumbersAndMarks()
    {
        SongList list = listOf(
            {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("w")});
        // Levels 0..3 in load order; sort by level descending.
        sortRows(list, cell::Level, SortOrder::Descending);
        QCOMPARE(titles(list), QStringList({"w", "z", "y", "x"}));
        list.toggleMark(1); // z
        list.toggleMark(3); // x
        sortRows(list, cell::Mark, SortOrder::Ascending);
        QCOMPARE(titles(list), QStringList({"w", "y", "z", "x"}));
        sortRows(list, cell::Mark, SortOrder::Descending);
        QCOMPARE(titles(list), QStringList({"z", "x", "w", "y"}));
    }

    void keysAgreeWithTheFullComparison()
    {
        // Titles whose first four units tie, or that hold NUL, need the
        // full comparison; the sorted order must be the same either way.
        const QStringList input{
            QStringLiteral("abcdZ"),        QStringLiteral("ABCDa"),      QStringLiteral("abc"),
            QString::fromLatin1("ab\0", 3), QStringLiteral("ab"),         QStringLiteral("12"),
            QStringLiteral("-3"),           QStringLiteral("日本語表示"), QStringLiteral("日本語")};
        SongList list = listOf(input);
        sortRows(list, cell::Title, SortOrder::Ascending);
        QStringList sorted = titles(list);
        QStringList expected = input;
        for (QString& t : expected)
            t = t.trimmed();
        std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return compareCells(a + QString(50, u' '), b + QString(50, u' ')) < 0;
        });
        QCOMPARE(sorted, expected);
    }

    // A text shown as code page 932 is keyed straight from its bytes: the
    // key, the folded units and their number must be what decoding the cell
    // and keying its units gives. Bytes that may read as a number are left
    // to that path.
    static QString keyFromBytesDiffers(const QByteArray& bytes, int trailing)
    {
        char16_t fromBytes[2 * SongList::maxCellLength];
        int written = -1;
        int length = -1;
        SortKey key;
        if (!textSortKeyOfCp932(bytes.constData(), int(bytes.size()), trailing, fromBytes, written,
                                length, key)) {
            const bool numberLike = std::all_of(bytes.begin(), bytes.end(), [](char b) {
                return b == ' ' || b == '-' || (b >= '0' && b <= '9');
            });
            return numberLike ? QString() : QStringLiteral("not keyed from its bytes");
        }
        const QString cell = cp932::decode(bytes) + QString(trailing, u' ');
        char16_t decoded[2 * SongList::maxCellLength];
        const SortKey expected = sortKey(cell, decoded);
        if (length != cell.size())
            return QStringLiteral("%1 units, not %2").arg(length).arg(cell.size());
        if (key.high != expected.high || key.low != expected.low || key.isText != expected.isText ||
            key.exact != expected.exact)
            return QStringLiteral("another key");
        if (written > length || !std::equal(decoded, decoded + written, fromBytes) ||
            !std::all_of(decoded + written, decoded + length, [](char16_t u) { return u == u' '; }))
            return QStringLiteral("other folded units");
        return QString();
    }

    void keysFromCodePage932BytesAgreeWithDecodedKeys_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("trailing");
        QTest::newRow("ASCII, case") << QByteArray("D:\\BMS\\Library\\Pack 01\\A.bms") << 0;
        QTest::newRow("title with trailing spaces") << QByteArray("Track 1 [ANOTHER]") << 33;
        QTest::newRow("short, exact") << QByteArray("AbC") << 5;
        QTest::newRow("eight units and one space") << QByteArray("ABCDEFGH") << 1;
        QTest::newRow("full width and Greek capitals")
            << QByteArray("\x82\x60\x82\x81\x83\x9F\x83\xBF\x84\x40\x84\x70") << 2;
        QTest::newRow("half-width kana") << QByteArray("\xB1\xB2\xDE") << 0;
        QTest::newRow("lead byte at the end") << QByteArray("ab\x82") << 3;
        QTest::newRow("lead byte before a byte no pair ends in") << QByteArray("\x82\x20x") << 0;
        QTest::newRow("bytes no code decodes") << QByteArray("\x80\xA0\xFD\xFE\xFF") << 0;
        QTest::newRow("NUL inside") << QByteArray("ab\0c", 4) << 0;
        QTest::newRow("two codes of one character") << QByteArray("\x87\x54\xFA\x4A") << 0;
        QTest::newRow("a number") << QByteArray(" -0123 ") << 0;
        QTest::newRow("digits and a letter") << QByteArray("123a") << 0;
        QTest::newRow("full-width digits") << QByteArray("\x82\x4F\x82\x50") << 0;
        QByteArray ascii;
        for (int b = 1; b < 0x80; ++b)
            ascii += char(b);
        QTest::newRow("every ASCII byte but NUL, eight at a time") << ascii << 0;
        QTest::newRow("letters' neighbours after a pair")
            << QByteArray("\x82\x60@AZ[`az{@AZ[`az{") << 1;
        QTest::newRow("a hundred bytes") << QByteArray(100, '\x88').replace(1, 1, "\x9F") << 0;
    }

    void keysFromCodePage932BytesAgreeWithDecodedKeys()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, trailing);
        const QString differs = keyFromBytesDiffers(bytes, trailing);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }

    // Every byte and every byte pair from a byte above 0x7F, alone, after
    // a letter and before one.
    void everyCodePage932CharacterKeysAsDecoded()
    {
        QList<QByteArray> all;
        for (int b = 0; b < 256; ++b)
            all << QByteArray(1, char(b));
        for (int lead = 0x80; lead < 0x100; ++lead) {
            for (int trail = 0; trail < 0x100; ++trail)
                all << QByteArray({char(lead), char(trail)});
        }
        for (const QByteArray& bytes : all) {
            for (const QByteArray& text : {bytes, "A" + bytes, bytes + "Z"}) {
                const QString differs = keyFromBytesDiffers(text, 0);
                QVERIFY2(differs.isEmpty(), qPrintable(differs + ": " + text.toHex()));
            }
        }
    }

    // Enough rows for the sort to run on several threads: its order must be
    // that of a plain stable sort by compareCells, identical cells in their
    // order of before, in both directions.
    void parallelSortMatchesAStableSort_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("title") << int(cell::Title);
        QTest::newRow("level") << int(cell::Level);
        QTest::newRow("bpm") << int(cell::Bpm);
    }

    void parallelSortMatchesAStableSort()
    {
        QFETCH(int, column);
        const QStringList words{QStringLiteral("abc"),
                                QStringLiteral("ABC"),
                                QStringLiteral("7"),
                                QStringLiteral("007"),
                                QStringLiteral("曲名"),
                                QStringLiteral("a long title that ties past eight"),
                                QStringLiteral("A long title that ties past eight")};
        SongList list;
        for (int i = 0; i < 70000; ++i)
            list.appendEncoded(
                song(words[(i * 7) % words.size()] + QString::number(i % 97 == 0 ? i : 0),
                     (i * 31) % 13, float((i * 53) % 1200) - 100.0f)
                    .bytes.constData());
        for (const SortOrder order : {SortOrder::Ascending, SortOrder::Descending}) {
            std::vector<std::uint32_t> expected(list.recordCount());
            std::iota(expected.begin(), expected.end(), 0u);
            std::vector<QString> cells(list.recordCount());
            for (std::size_t r = 0; r < cells.size(); ++r)
                cells[r] = list.cell(r, column);
            std::stable_sort(expected.begin(), expected.end(),
                             [&](std::uint32_t a, std::uint32_t b) {
                                 const int c = compareCells(cells[a], cells[b]);
                                 return order == SortOrder::Ascending ? c < 0 : c > 0;
                             });
            QVERIFY(sortedOrder(list, column, order) == expected);
        }
    }

    // Rows that tie in every way a sort can see: identical texts, texts
    // that differ only in case, numbers with spaces or zeros before them,
    // empty cells, titles that tie past their first eight units, and one
    // character in both of its code page 932 codes.
    static SongList trickyList(int rows)
    {
        const QList<QByteArray> titles{"abc",
                                       "ABC",
                                       "",
                                       "  7",
                                       "7",
                                       "007",
                                       "-0",
                                       "0",
                                       "a long title that ties past eight",
                                       "A long title that ties past eight",
                                       "a long title that ties past eighT",
                                       "\x87\x54 one",
                                       "\xFA\x4A one",
                                       sjis(QStringLiteral("曲名")),
                                       sjis(QStringLiteral("曲名ｱ"))};
        SongList list;
        for (int i = 0; i < rows; ++i) {
            RawRecord r = song(QString(), (i * 31) % 13, float((i * 53) % 7) * 30.0f);
            r.title(titles[(i * 7) % titles.size()]).artist(titles[(i * 11) % titles.size()]);
            // Half the rows tie in their first eight units: one run of
            // keys longer than a thread's part of the rows.
            if (i % 2 == 0)
                r.title("A long title that ties past eight " + QByteArray::number(i % 50));
            list.appendEncoded(r.bytes.constData());
            if (i % 3 == 0)
                list.toggleMark(std::size_t(i));
        }
        return list;
    }

    // Locations under one long folder, as a real library has them: every
    // key ties far past its first units, so long runs are sorted again by
    // later units. Among them the folder itself (a text the key holds
    // whole), texts that differ in case only or end in spaces, capitals
    // beside '_' and small letters (which sort between them only unfolded),
    // identical locations, one character in both of its code page 932
    // codes, a byte 0 inside, and numbered ones that tie again further on.
    void sharedPrefixesMatchAWholeSort_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<int>("rows");
        QTest::newRow("long folder") << QByteArray("D:\\BMS\\library\\packs\\") << 40000;
        QTest::newRow("folder of eight") << QByteArray("D:\\BMS\\l") << 40000;
        QTest::newRow("no shared folder") << QByteArray() << 20000;
    }

    void sharedPrefixesMatchAWholeSort()
    {
        QFETCH(QByteArray, folder);
        QFETCH(int, rows);
        const QList<QByteArray> odd{"",
                                    "\\",
                                    "\\\x87\x54",
                                    "\\\xFA\x4A",
                                    QByteArrayLiteral("\\x\x00y"),
                                    "\\X",
                                    "\\x",
                                    "\\x ",
                                    "\\song.bms",
                                    "\\SONG.BMS",
                                    "\\Pack_Beta\\B.bms",
                                    "\\pack_beta\\a.bms",
                                    "\\PACK_BETA\\_.bms",
                                    "\\B",
                                    "\\_"};
        SongList list;
        for (int i = 0; i < rows; ++i) {
            RawRecord r = song(QString(), (i * 31) % 13, float((i * 53) % 7) * 30.0f);
            const int pack = (i * 7919) % (rows / 8);
            QByteArray location = folder + QByteArray::number(pack).rightJustified(7, '0');
            if (i % 5 == 0)
                location = folder + odd[(i / 5) % odd.size()];
            else if (i % 3 == 0)
                location += "\\" + QByteArray::number(i % 11) + ".bms";
            list.appendEncoded(r.location(location).bytes.constData());
        }
        sortsByLocationAsAWholeSortDoes(list);
    }

    // Locations are almost all distinct, so rows spread through the list
    // that repeat none of each other's bytes leave them ungrouped; the
    // few that do repeat bytes, or write one character in its other code,
    // lie next to their twins (so that no two of a kind are among those
    // rows), and must still keep the order of their rows.
    void fewRepeatedLocationsMatchAWholeSort()
    {
        constexpr int rows = 40000;
        SongList list;
        for (int i = 0; i < rows; ++i) {
            RawRecord r = song(QString(), (i * 31) % 13, float((i * 53) % 7) * 30.0f);
            const int pack = i % 1000 == 1 ? i - 1 : i; // the row before's bytes
            QByteArray location = "D:\\BMS\\library\\packs\\" +
                                  QByteArray::number((pack * 7919) % 100003).rightJustified(7, '0');
            if (i % 1000 == 500)
                location = "D:\\BMS\\" + QByteArray::number(i) + "\x87\x54";
            else if (i % 1000 == 501)
                location = "D:\\BMS\\" + QByteArray::number(i - 1) + "\xFA\x4A";
            else if (i % 2000 == 700 || i % 2000 == 701)
                location = "same" + QByteArray::number(i / 2);
            list.appendEncoded(r.location(location).bytes.constData());
        }
        sortsByLocationAsAWholeSortDoes(list);
    }

    // The radix sort's own edges, each in the location column of enough
    // rows for three parts, against a plain stable sort, both ways, on 1, 2,
    // 3 and 15 workers: keys that differ only in a unit's low byte or high
    // byte, or only past their first seven units; every key equal (one
    // bucket holds every row), and every text the same but for case; a run
    // of tied keys exactly as long as the one
    // sorted again on every core, and one row either side of it; units
    // above 0x7FFF and surrogate pairs (UTF-8 cells); numbers at their four
    // units kept in the key and too long for it.
    void radixEdgesMatchAWholeSort_data()
    {
        QTest::addColumn<QList<QByteArray>>("cells");
        QTest::addColumn<int>("tied"); // rows sharing "D:\BMS\l" besides the cells
        const auto utf8 = [](const char16_t* text) { return QString::fromUtf16(text).toUtf8(); };
        QList<QByteArray> bytes;
        for (const char16_t* unit : {u"A", u"a", u"Q", u"\u3042", u"\u3043", u"\u3142", u"\u0141",
                                     u"\u0142", u"\uFF21", u"\uFF41", u"\u9F98", u"\uFF71"})
            bytes << utf8((u"abcdefg" + std::u16string(unit)).c_str())
                  << utf8((u"abc" + std::u16string(unit)).c_str());
        QTest::newRow("units differing in one byte") << bytes << 0;
        QTest::newRow("every key equal") << QList<QByteArray>{"same"} << 0;
        QTest::newRow("every key equal, texts not")
            << QList<QByteArray>{"same place", "SAME PLACE", "same place ", "Same Place"} << 0;
        QTest::newRow("every text folding the same")
            << QList<QByteArray>{"same place", "SAME PLACE", "Same Place"} << 0;
        QTest::newRow("every short text folding the same") << QList<QByteArray>{"abc", "ABC"} << 0;
        QTest::newRow("a run one short of the long run") << QList<QByteArray>{"x", "y"} << 16383;
        QTest::newRow("a run as long as the long run") << QList<QByteArray>{"x", "y"} << 16384;
        QTest::newRow("a run one past the long run") << QList<QByteArray>{"x", "y"} << 16385;
        QTest::newRow("units above 0x7FFF and surrogates")
            << QList<QByteArray>{utf8(u"\U00010400x"),
                                 utf8(u"\U00010428x"),
                                 utf8(u"\U00010400X"),
                                 utf8(u"\U0001F600"),
                                 utf8(u"\U0001F600\U0001F601"),
                                 utf8(u"\uFFFD"),
                                 utf8(u"\uFF21\uFF22"),
                                 utf8(u"\uFF41\uFF42"),
                                 utf8(u"\uD7FF"),
                                 utf8(u"\uE000"),
                                 utf8(u"\u8000\u7FFF"),
                                 utf8(u"\u7FFF\u8000")}
            << 0;
        QTest::newRow("numbers at four units and past a key")
            << QList<QByteArray>{"1234",
                                 "1234 ",
                                 " 1234",
                                 "01234",
                                 "-1234",
                                 "-0",
                                 "0",
                                 "00",
                                 "7",
                                 "007",
                                 "  7",
                                 "-7",
                                 "-07",
                                 "99999999999999999999",
                                 "100000000000000000000",
                                 "-99999999999999999999",
                                 "-100000000000000000000",
                                 "123456789012345678",
                                 "1234567890123456789"}
            << 0;
    }

    void radixEdgesMatchAWholeSort()
    {
        QFETCH(QList<QByteArray>, cells);
        QFETCH(int, tied);
        constexpr int rows = 50000;
        SongList list;
        for (int i = 0; i < rows; ++i) {
            RawRecord r = song(QString(), (i * 31) % 13, float((i * 53) % 7) * 30.0f);
            QByteArray location = cells[(i * 7919) % cells.size()];
            // Rows of the tied run are spread among the others.
            if (i % 3 == 0 && i / 3 < tied)
                location = "D:\\BMS\\l" + QByteArray::number((i * 7919) % 100003);
            list.appendEncoded(r.location(location).bytes.constData());
        }
        sortsByLocationAsAWholeSortDoes(list);
    }

    // Runs of tied title keys are settled on every core, each by the part
    // of the rows it starts in, to its end, which may lie in the next
    // bucket of the sort or the next part: runs of every length up to past
    // two buckets, of one text repeated (the charts of one song), of texts
    // tying past their first eight units, in capitals and not, or of many
    // numbered texts sorted again by their later units, end anywhere, at an
    // edge or just before or after it, and a bucket may be one run whole.
    void tiedTitleRunsMatchAWholeSort_data()
    {
        QTest::addColumn<int>("longest"); // rows of the longest run
        QTest::addColumn<int>("texts");   // of each run: 1, a few, or one a row
        QTest::newRow("one text, short runs") << 40 << 1;
        QTest::newRow("one text, runs up to a bucket") << 16400 << 1;
        QTest::newRow("one text, runs past two buckets") << 40000 << 1;
        QTest::newRow("a few texts, short runs") << 40 << 3;
        QTest::newRow("a few texts, runs past two buckets") << 40000 << 3;
        QTest::newRow("numbered texts, runs up to a bucket") << 16400 << 0;
    }

    void tiedTitleRunsMatchAWholeSort()
    {
        QFETCH(int, longest);
        QFETCH(int, texts);
        constexpr int rows = 50000;
        // Run lengths 1, 2, 3 … longest in turn, each run tying in its first
        // eight units; the runs' rows spread through the list.
        std::vector<QString> titles;
        for (int run = 0, length = 1; int(titles.size()) < rows; ++run) {
            const QString stem = QStringLiteral("Run %1 ").arg(run, 4, 10, QChar('0'));
            for (int k = 0; k < length && int(titles.size()) < rows; ++k) {
                const int text = texts == 0 ? k : k % texts;
                titles.push_back(stem +
                                 (text % 2 ? QStringLiteral("TIES") : QStringLiteral("ties")) +
                                 QString::number(text));
            }
            length = length % longest + (length < 64 ? 1 : length / 2);
        }
        SongList list;
        for (int i = 0; i < rows; ++i) {
            const std::size_t at = (std::size_t(i) * 7919) % std::size_t(rows);
            list.appendEncoded(
                song(titles[at], (i * 31) % 13, float((i * 53) % 7) * 30.0f).bytes.constData());
        }
        sortsAsAWholeSortDoes(list, cell::Title);
    }

    // Items are moved into their buckets on every thread, each thread among
    // its own stripe of every bucket; a thread whose stripes hold more of a
    // bucket than its stripe of that bucket has room for leaves the rest
    // for a later round or for one thread. Stored so that the first half of
    // every 8,192 rows holds the first half of the sorted order (each
    // thread's stripes then hold the wrong half), with a few rows that tie
    // in every cell among them, and sorted the other way too.
    void rowsLeftOutOfAThreadsBucketsMatchAWholeSort_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("four parts") << 65536;
        QTest::newRow("more than a bucket's rows over") << 70001;
    }

    void rowsLeftOutOfAThreadsBucketsMatchAWholeSort()
    {
        QFETCH(int, rows);
        SongList list;
        for (int i = 0; i < rows; ++i) {
            const int block = i / 8192, at = i % 8192;
            const int rank = at < 4096 ? block * 4096 + at : rows / 2 + block * 4096 + at - 4096;
            const QString title = rank % 101 == 0
                                      ? QStringLiteral("tied")
                                      : QStringLiteral("t%1").arg(rank, 6, 10, QChar('0'));
            list.appendEncoded(
                song(title, (i * 31) % 13, float((i * 53) % 7) * 30.0f).bytes.constData());
        }
        sortsAsAWholeSortDoes(list, cell::Title);
    }

    static std::vector<std::uint32_t> wholeStableSort(const SongList& list, int column,
                                                      SortOrder order)
    {
        std::vector<QString> cells(list.recordCount());
        for (std::size_t r = 0; r < cells.size(); ++r)
            cells[r] = list.cell(r, column);
        std::vector<std::uint32_t> rows(list.recordCount());
        std::iota(rows.begin(), rows.end(), 0u);
        std::stable_sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = compareCells(cells[a], cells[b]);
            return order == SortOrder::Ascending ? c < 0 : c > 0;
        });
        return rows;
    }

    // A second click on a column flips the direction of rows already in
    // its order, and a click in the same direction keeps them; both are
    // worked out from the order the rows are in, and must be what a whole
    // stable sort gives. Clicks on another column come between.
    void clicksInTurnMatchAWholeSort_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("rows");
        QTest::newRow("title, one part") << int(cell::Title) << 45;
        QTest::newRow("title, several parts") << int(cell::Title) << 70000;
        QTest::newRow("artist") << int(cell::Artist) << 70000;
        QTest::newRow("bpm") << int(cell::Bpm) << 70000;
        QTest::newRow("level") << int(cell::Level) << 70000;
        QTest::newRow("mark") << int(cell::Mark) << 70000;
    }

    void clicksInTurnMatchAWholeSort()
    {
        QFETCH(int, column);
        QFETCH(int, rows);
        SongList list = trickyList(rows);
        QCOMPARE(cp932::decode(QByteArray("\x87\x54")), cp932::decode(QByteArray("\xFA\x4A")));
        const int other = column == cell::Level ? cell::Bpm : cell::Level;
        const std::vector<std::pair<int, SortOrder>> clicks{
            {column, SortOrder::Ascending},  {column, SortOrder::Descending},
            {column, SortOrder::Descending}, {column, SortOrder::Ascending},
            {other, SortOrder::Descending},  {column, SortOrder::Descending},
            {column, SortOrder::Ascending},  {column, SortOrder::Ascending}};
        for (const auto& [by, order] : clicks) {
            const std::vector<std::uint32_t> expected = wholeStableSort(list, by, order);
            const std::vector<std::uint32_t> sorted = sortedOrder(list, by, order);
            QVERIFY(sorted == expected);
            list.reorder(sorted);
        }
    }
};

QTEST_GUILESS_MAIN(TestCellCompare)
#include "tst_cell_compare.moc"
