/*
 * Follows a song from raw record bytes through the decoded record to a row of text cells, and from
 * the row back to a record. The way out trims, pads and shortens text, and the way back parses
 * numbers from the cells and can fail, so a round trip is not exact for every field. The number
 * parser and the decimal scanner beneath it are also tested directly, the scanner against strtod.
 * The last slots cover the mark cell, which starts as "off" in a freshly converted row.
 */
#include "songdata/compare/decimal_scan.h"
#include "songdata/compare/parse_leading_number.h"
#include "songdata/list/song_row.h"
#include "tests/record_fixture.h"

#include <QTest>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

class TestSongRow : public QObject
{
    Q_OBJECT

    static SongRecord decoded(const RawRecord& raw) { return decodeRecord(raw.bytes.constData()); }

private Q_SLOTS:
    void cellsOfARecord()
    {
        RawRecord raw;
        raw.title("ABC").artist("  Artist  ").genre("  Trance").location("dir\\x.bms");
        raw.level(7).rank(12).bpm(150.5f).bmp(1).midi(0).player(255);
        const SongRow row = recordToRow(decoded(raw));
        // The title keeps its padding to 50 characters, while artist, genre and location lose the
        // spaces around them. The list is indexed by column number, so its order must follow the
        // cell constants, and a new column needs an entry here.
        const QStringList expected{QStringLiteral("ABC") + QString(47, u' '),
                                   QStringLiteral("Artist"),
                                   QStringLiteral("Trance"),
                                   QStringLiteral("dir\\x.bms"),
                                   QStringLiteral("  7"),
                                   QStringLiteral("12"),
                                   QStringLiteral("150"),
                                   QStringLiteral("1"),
                                   QStringLiteral("0"),
                                   QStringLiteral("off"),
                                   QStringLiteral("255")};
        for (int c = 0; c < cell::Count; ++c)
            QCOMPARE(row.cells[c], expected[c]);
    }

    void trimmingTouchesOnlySpaces()
    {
        RawRecord raw;
        // The explicit length 4 keeps the zero byte between A and B. Tabs, zero characters and
        // full-width spaces must all survive; only the ordinary spaces that fill up the field are
        // removed.
        raw.artist(QByteArray("\tA\0B", 4)).genre(sjis(QStringLiteral("　和　")));
        const SongRow row = recordToRow(decoded(raw));
        QCOMPARE(row.cells[cell::Artist], QString::fromLatin1("\tA\0B", 4));
        QCOMPARE(row.cells[cell::Genre], QStringLiteral("　和　"));
    }

    void levelCell_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        // The level is right-aligned to three characters, so 7 becomes two spaces and a 7, and 255
        // fills the cell.
        QTest::newRow("0") << 0 << QStringLiteral("  0");
        QTest::newRow("7") << 7 << QStringLiteral("  7");
        QTest::newRow("42") << 42 << QStringLiteral(" 42");
        QTest::newRow("255") << 255 << QStringLiteral("255");
    }

    void levelCell()
    {
        QFETCH(int, level);
        QFETCH(QString, text);
        RawRecord raw;
        raw.level(level);
        QCOMPARE(recordToRow(decoded(raw)).cells[cell::Level], text);
    }

    // The bpm is rounded down, not to the nearest number, so -0.5 gives -1. The text is padded on
    // the left to three characters, or cut to its last three if longer. The third column is what
    // parsing the cell gives back, which shows where the cut loses the sign or the leading digits.
    void bpmCellAndWayBack_data()
    {
        QTest::addColumn<float>("bpm");
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("back");
        QTest::newRow("150.5") << 150.5f << QStringLiteral("150") << 150.0f;
        QTest::newRow("85") << 85.0f << QStringLiteral(" 85") << 85.0f;
        QTest::newRow("0.3") << 0.3f << QStringLiteral("  0") << 0.0f;
        QTest::newRow("0.5") << 0.5f << QStringLiteral("  0") << 0.0f;
        QTest::newRow("-0.5") << -0.5f << QStringLiteral(" -1") << -1.0f;
        QTest::newRow("-7.5") << -7.5f << QStringLiteral(" -8") << -8.0f;
        QTest::newRow("-10") << -10.0f << QStringLiteral("-10") << -10.0f;
        // "-100" has four characters, so the minus sign is cut off and the value comes back as
        // positive 100.
        QTest::newRow("-100") << -100.0f << QStringLiteral("100") << 100.0f;
        QTest::newRow("1000") << 1000.0f << QStringLiteral("000") << 0.0f;
        QTest::newRow("1050") << 1050.0f << QStringLiteral("050") << 50.0f;
        // The float nearest to 1e20 is exactly 100000002004087734272, whose last three digits are
        // 272.
        QTest::newRow("huge") << 1.0e20f << QStringLiteral("272") << 272.0f;
        // Non-finite values become words. "-Inf" loses its sign to the three-character cut, and as
        // both words start with a letter, they parse back as 0.
        QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << QStringLiteral("NaN")
                             << 0.0f;
        QTest::newRow("-inf") << -std::numeric_limits<float>::infinity() << QStringLiteral("Inf")
                              << 0.0f;
    }

    void bpmCellAndWayBack()
    {
        QFETCH(float, bpm);
        QFETCH(QString, text);
        QFETCH(float, back);
        RawRecord raw;
        raw.flags(0).bpm(bpm);
        const SongRow row = recordToRow(decoded(raw));
        QCOMPARE(row.cells[cell::Bpm], text);
        // The result is dereferenced without a check, so these rows rely on the conversion
        // succeeding: even "NaN" and "Inf" must give a record.
        QCOMPARE(rowToRecord(row)->bpm, back);
    }

    void roundTrip()
    {
        RawRecord raw;
        raw.title("ABC").genre("  Genre6").artist(sjis(QStringLiteral("作曲者"))).location("x");
        raw.level(0).rank(1).player(255).midi(1).bmp(0).bpm(99.9f);
        const auto back = rowToRecord(recordToRow(decoded(raw)));
        QVERIFY(back);
        const RecordBytes bytes = encodeRecord(*back);
        const QByteArray out(bytes.data(), 219);
        QCOMPARE(out.left(50), raw.bytes.left(50));
        // The two leading spaces of the genre were trimmed in the row, so the text comes back
        // moved to the start of its field and is padded again to 30 bytes. That is why it is not
        // compared with the raw bytes, as the title and artist are.
        QCOMPARE(out.mid(50, 30), QByteArray("Genre6") + QByteArray(24, ' '));
        QCOMPARE(out.mid(80, 30), raw.bytes.mid(80, 30));
        QCOMPARE(out.mid(110, 2), raw.bytes.mid(110, 2));
        // Everything from offset 116 on is covered here: player, midi, bmp and the 100-byte
        // location.
        QCOMPARE(out.mid(116), raw.bytes.mid(116));
        // The bpm is compared as a value, since rounding 99.9 down to 99 changes its bytes at 112
        // to 115.
        QCOMPARE(back->bpm, 99.0f);
    }

    // A cell for a byte field is parsed as a number, rounded to the nearest whole number with
    // halves going to the even one, and then checked against 0 to 255. Because rounding comes
    // first, -0.4 and 255.4 are still accepted, as 0 and 255. Text without a leading number counts
    // as 0 and does not fail.
    void byteCellsOutOfRangeFail_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("byte"); // -1: the conversion fails
        QTest::newRow("256") << int(cell::Level) << QStringLiteral("256") << -1;
        QTest::newRow("-1") << int(cell::Rank) << QStringLiteral("-1") << -1;
        QTest::newRow("-0.4") << int(cell::Player) << QStringLiteral("-0.4") << 0;
        QTest::newRow("255.4") << int(cell::Midi) << QStringLiteral("255.4") << 255;
        QTest::newRow("254.5 to even") << int(cell::Bmp) << QStringLiteral("254.5") << 254;
        QTest::newRow("2.5 to even") << int(cell::Level) << QStringLiteral("2.5") << 2;
        QTest::newRow("3.5 to even") << int(cell::Level) << QStringLiteral("3.5") << 4;
        QTest::newRow("text") << int(cell::Level) << QStringLiteral("abc") << 0;
    }

    void byteCellsOutOfRangeFail()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(int, byte);
        // A default record gives a row whose other cells all convert, so the outcome depends on
        // the one cell replaced below.
        SongRow row = recordToRow(SongRecord{});
        row.cells[column] = text;
        const auto record = rowToRecord(row);
        if (byte < 0) {
            QVERIFY(!record);
            return;
        }
        QVERIFY(record);
        const RecordBytes bytes = encodeRecord(*record);
        // Maps the column to the byte's offset in the record. The gap between 111 and 116 is the
        // four-byte bpm, and the final 118 is the bmp.
        const int offset = column == cell::Level    ? 110
                           : column == cell::Rank   ? 111
                           : column == cell::Player ? 116
                           : column == cell::Midi   ? 117
                                                    : 118;
        QCOMPARE(int(uchar(bytes[offset])), byte);
    }

    // The parser reads as much of the text as forms a number and ignores the rest, giving 0 if
    // nothing does. Spaces, tabs and line feeds are skipped even between digits, so "1 30" is 130.
    // The decimal separator is a point, and a comma ends the number.
    void parseLeadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("padded") << QStringLiteral("  7") << 7.0;
        QTest::newRow("negative") << QStringLiteral(" -8") << -8.0;
        QTest::newRow("leading zero") << QStringLiteral("050") << 50.0;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("spaces inside") << QStringLiteral("1 30") << 130.0;
        QTest::newRow("tabs and line feeds") << QStringLiteral("\t1\n2") << 12.0;
        QTest::newRow("hex") << QStringLiteral("&H1F") << 31.0;
        QTest::newRow("hex lower case") << QStringLiteral("&hff") << 255.0;
        // Read as a signed 16-bit number, FFFF would be -1; the parser must give 65535.
        QTest::newRow("hex of 16 bits stays positive") << QStringLiteral("&HFFFF") << 65535.0;
        QTest::newRow("octal") << QStringLiteral("&O17") << 15.0;
        QTest::newRow("bare &H") << QStringLiteral("&H") << 0.0;
        QTest::newRow("digits then letters") << QStringLiteral("12abc") << 12.0;
        QTest::newRow("letter first") << QStringLiteral("a12") << 0.0;
        QTest::newRow("fraction") << QStringLiteral("9.75") << 9.75;
        QTest::newRow("point first") << QStringLiteral(".5") << 0.5;
        QTest::newRow("second point stops") << QStringLiteral("1.2.3") << 1.2;
        QTest::newRow("plus sign") << QStringLiteral("+4") << 4.0;
        QTest::newRow("exponent") << QStringLiteral("1.5E3") << 1500.0;
        QTest::newRow("negative exponent") << QStringLiteral("25e-1") << 2.5;
        // An exponent letter without digits after it is dropped, and the number before it still
        // counts.
        QTest::newRow("exponent without digits") << QStringLiteral("3E") << 3.0;
        QTest::newRow("sign alone") << QStringLiteral("-") << 0.0;
        QTest::newRow("full-width digits") << QStringLiteral("１２") << 0.0;
        QTest::newRow("comma stops") << QStringLiteral("1,5") << 1.0;
    }

    void parseLeadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // The leading :: is needed because this slot has the same name as the function under test
        // and would hide it. The same goes for toggleMark below.
        QCOMPARE(::parseLeadingNumber(text), value);
    }

    void hugeNumbersDoNotBreakTheParse()
    {
        QVERIFY(std::isinf(::parseLeadingNumber(QStringLiteral("1e999"))));
        QCOMPARE(::parseLeadingNumber(QStringLiteral("1e-999")), 0.0);
        // An overflowing number parses to infinity, which lies outside the byte range, so the
        // whole conversion must fail.
        QVERIFY(!rowToRecord([] {
            SongRow row = recordToRow(SongRecord{});
            row.cells[cell::Level] = QStringLiteral("1e999");
            return row;
        }()));
    }

    // The scanner's value against the C library's strtod in the C locale,
    // the reading the program had before it scanned numbers itself.
    void decimalValueMatchesStrtod_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::newRow("tenth") << QByteArray("0.1");
        // This is 2^53 + 1, halfway between the doubles ending in 992 and 994; the tie goes to
        // 992, whose mantissa is even.
        QTest::newRow("halfway rounds to even") << QByteArray("9007199254740993");
        QTest::newRow("many digits") << QByteArray("3.14159265358979323846264338327950288");
        QTest::newRow("smallest normal") << QByteArray("2.2250738585072014e-308");
        QTest::newRow("subnormal") << QByteArray("4.9e-324");
        QTest::newRow("below the subnormals") << QByteArray("1e-400");
        QTest::newRow("negative below") << QByteArray("-1e-400");
        QTest::newRow("largest") << QByteArray("1.7976931348623157e308");
        QTest::newRow("above the largest") << QByteArray("1.8e308");
        QTest::newRow("negative above") << QByteArray("-1e309");
        // The exponent itself is too large for a 64-bit integer, so it cannot simply be
        // accumulated in one.
        QTest::newRow("long exponent") << QByteArray("1e99999999999999999999");
        // An exponent past the double range does not mean overflow by itself: the value here is
        // 1e301. The next row is the opposite case, 1e11 times 1e-318, which is 1e-307 and still a
        // normal number.
        QTest::newRow("zeros make it fit") << QByteArray("0.000000001e310");
        QTest::newRow("digits make it fit") << QByteArray("100000000000e-318");
        QTest::newRow("zero with a huge exponent") << QByteArray("0e999");
        QTest::newRow("point first") << QByteArray(".5");
        QTest::newRow("point last") << QByteArray("5.");
        QTest::newRow("plus") << QByteArray("+2.5e1");
        QTest::newRow("minus zero") << QByteArray("-0");
    }

    void decimalValueMatchesStrtod()
    {
        QFETCH(QByteArray, number);
        // The explicit C locale makes strtod_l expect a point as decimal separator, whatever
        // locale the process runs in. The static object is created once and reused by all data
        // rows.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
        const double expected = strtod_l(number.constData(), nullptr, c);
        const double value = decimalValue(std::string_view(number.constData(), number.size()));
        // The sign is compared separately because 0.0 and -0.0 are equal as values, and "-0" and
        // "-1e-400" must keep their minus sign.
        QCOMPARE(std::signbit(value), std::signbit(expected));
        QCOMPARE(value, expected);
        QCOMPARE(::parseLeadingNumber(QString::fromLatin1(number)), expected);
    }

    void toggleMark_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("markedBefore");
        QTest::newRow("off") << QStringLiteral("off") << QStringLiteral("on") << false;
        QTest::newRow("on") << QStringLiteral("on") << QStringLiteral("off") << true;
        // Both checks are case-sensitive. Only the exact text "on" counts as marked, and only the
        // exact text "off" turns into "on"; the other spellings here count as unmarked, yet
        // toggling sets them to "off".
        QTest::newRow("capitals") << QStringLiteral("ON") << QStringLiteral("off") << false;
        QTest::newRow("Off") << QStringLiteral("Off") << QStringLiteral("off") << false;
    }

    void toggleMark()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, markedBefore);
        SongRow row = recordToRow(SongRecord{});
        QCOMPARE(row.cells[cell::Mark], QStringLiteral("off"));
        row.cells[cell::Mark] = before;
        QCOMPARE(row.isMarked(), markedBefore);
        ::toggleMark(row);
        QCOMPARE(row.cells[cell::Mark], after);
    }
};

QTEST_GUILESS_MAIN(TestSongRow)
#include "tst_song_row.moc"
