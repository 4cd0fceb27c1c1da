/*
 * Drives the command-line program as a child process and checks its exit status, both output
 * streams and the files it leaves; a few tests call the position list, marked rows and file
 * message code directly. Before the tests, three small databases are written into a temporary
 * directory, and the tests read them without changing them. A test usually pairs with a _data slot
 * whose rows it fetches, then goes through run(). Tests that need closed streams, an appending
 * redirect or raw bytes in an argument start QProcess themselves. Expected bytes come from the
 * records written here, from a second run or from the slow CSV builder.
 */
#include "app/csv_rows.h"
#include "app/english_file_message.h"
#include "app/marked_positions.h"
#include "app/position_list.h"
#include "songdata/files/database_loader.h"
#include "songdata/list/song_sort.h"
#include "tests/record_fixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <random>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

// QTest::addColumn and QFETCH carry values through QVariant, so a type used as a column has to be
// known to the meta-type system. The declaration must stand at namespace scope, ahead of its first
// use as a column.
Q_DECLARE_METATYPE(DisplayEncoding)

// Titles in the encodings a list may hold besides code page 932.
constexpr const char* euckrHangul = "\xC7\xD1\xB1\xB9\xBE\xEE"; // 한국어
constexpr const char* gbkChinese = "\xD6\xD0\xCE\xC4";          // 中文
// Fifteen bytes for five characters, three bytes each. Escapes rather than literal text keep the
// bytes independent of how the compiler encodes narrow strings.
constexpr const char* utf8Japanese =
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\xAD\x8C"; // 日本語の歌
// The first character takes four bytes in UTF-8 and a surrogate pair in a QString, so code that
// works on single UTF-16 units would split it.
constexpr const char* utf8Emoji = "\xF0\x9F\x8E\xB5 beat";          // beyond the BMP

// Qt Test runs the private slots that return void and take no arguments. levels() and fifo() stand
// among them but are not run as tests: the first takes an argument, the second returns a value. A
// new helper in that section has to keep to the same rule.
class TestCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The three paths are set once in initTestCase and shared by the tests after it. Row counts
    // and levels of these databases are written into many tables below, so a record added or moved
    // here changes expected values far away.
    QString m_db;
    QString m_kanaDb;
    QString m_foreignDb; // one title per encoding, levels 1 to 5 in load order

    // Names are resolved inside the one temporary directory, which is removed with the test
    // object. A file written under the same name by an earlier test or data row is still there, so
    // a test that checks whether a file appears has to remove it first.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // What one finished process left behind. Both streams are kept as bytes because the tests
    // compare exact output, which may be broken by any decoding.
    struct Run
    {
        // The exit code, or -1 after a crash. The tables expect 0 for success, 1 when a file, its
        // contents or a stream is at fault, and 2 when the command line itself is.
        int status;
        QByteArray out;
        QByteArray err;
    };

    // The CSV of a list, built from its cells the slow way: what the fast
    // writer must give byte for byte.
    static QByteArray expectedCsv(const SongList& list)
    {
        // Rows are taken in the list's present order and with its present display encoding. The
        // caller therefore sets the encoding, and sorts where needed, before asking for the
        // expected text.
        QByteArray csv;
        for (std::size_t row = 0; row < list.recordCount(); ++row) {
            for (int column = 0; column < cell::Count; ++column) {
                // The text is decoded first and turned into UTF-8 afterwards, so the search for
                // characters to quote below sees the output bytes. A comma or quote is a single
                // byte in UTF-8 and cannot be part of a longer character.
                QByteArray field = cp932::displayText(list.cell(row, column)).toUtf8();
                // A field is quoted only if it holds a comma, a quote or a line break. Quotes
                // inside are doubled before the outer ones are added; the other way round, the
                // outer ones would be doubled too. So a "b" becomes "a ""b""".
                if (field.contains(',') || field.contains('"') || field.contains('\r') ||
                    field.contains('\n'))
                    field = '"' + field.replace("\"", "\"\"") + '"';
                csv += (column > 0 ? "," : "") + field;
            }
            // The last row gets its line end as well, so a list without rows gives empty text and
            // splitting a CSV on line feeds leaves one empty piece at the end.
            csv += "\r\n";
        }
        return csv;
    }

    // Starts the program, hands it the input, waits up to thirty seconds and collects what it
    // printed. Arguments travel as QString and reach the program in the system's encoding, so
    // bytes that are not valid UTF-8 cannot be passed this way; the tests for such bytes go
    // through a shell.
    static Run run(const QStringList& args, const QByteArray& input = {})
    {
        QProcess p;
        p.start(QStringLiteral(TORVIN_CLI), args);
        // A null array means no input at all, which is what the default argument gives. In either
        // case the channel is closed next.
        if (!input.isNull())
            p.write(input);
        // Closing tells the program that its input has ended. Without it, a run with --mark -
        // would keep waiting for more positions. Data already handed to write() is still delivered
        // before the close takes effect.
        p.closeWriteChannel();
        p.waitForFinished(30000);
        // After a crash the exit code has no meaning, so -1 takes its place and cannot be mistaken
        // for one of the expected statuses.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                p.readAllStandardOutput(), p.readAllStandardError()};
    }

    // The text before the first comma, without the blanks that pad the title. It suits only titles
    // with neither comma nor quote: a quoted "b, with comma" would be cut after the b.
    static QByteArray titleOf(const QByteArray& csvLine)
    {
        return csvLine.left(csvLine.indexOf(',')).trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Four rows that between them need quoting for a comma, doubled quotes, a replacement
        // character for a byte that does not decode, and plain kanji. Their levels are 12, 3, the
        // fixture's default and 7, and the sort and export tests depend on that default being the
        // lowest.
        m_db = path(QStringLiteral("db.sdb"));
        QVERIFY(writeFile(m_db, joined({song(QStringLiteral("b, with comma"), 12, 150),
                                        song(QStringLiteral("a \"quoted\""), 3, -7.5f),
                                        RawRecord().title("\x80 raw").flags(0),
                                        song(QStringLiteral("曲名"), 7, 85)})));
        // The same words in different widths: full-width katakana, half-width katakana with Latin
        // letters, and full-width Latin letters. The levels 1 to 4 follow the load order, so a
        // filter's result can be written as a list of levels.
        m_kanaDb = path(QStringLiteral("kana.sdb"));
        QVERIFY(writeFile(
            m_kanaDb,
            joined({song(QStringLiteral("サクラ"), 1), song(QStringLiteral("ｻｸﾗ Blue"), 2),
                    song(QStringLiteral("ＢＬＵＥ sky"), 3), song(QStringLiteral("月"), 4)})));
        // The foreign titles are given as raw bytes, while song() takes the one Japanese title as
        // text. Levels again follow the load order, which the encoding test relies on when it
        // sorts by level.
        m_foreignDb = path(QStringLiteral("foreign.sdb"));
        QVERIFY(writeFile(m_foreignDb,
                          joined({RawRecord().title(euckrHangul).flags(0).level(1).bpm(150),
                                  RawRecord().title(utf8Japanese).flags(0).level(2).bpm(150),
                                  RawRecord().title(gbkChinese).flags(0).level(3).bpm(150),
                                  song(QStringLiteral("曲名"), 4),
                                  RawRecord().title(utf8Emoji).flags(0).level(5).bpm(150)})));
    }

    // The level cell of every line of a CSV.
    static QList<QByteArray> levels(const QByteArray& csv)
    {
        // Splits plainly on commas, so it holds only for lists whose first four fields contain
        // none. The databases it is used with are made that way.
        QList<QByteArray> cells;
        for (const QByteArray& line : csv.split('\n')) {
            // The piece after the last line feed is empty and is skipped, so no rows give an empty
            // list. A level is padded with blanks, hence the trimming: " 12" becomes "12".
            if (!line.isEmpty())
                cells << line.split(',').value(4).trimmed();
        }
        return cells;
    }

    // The rules for a list on the command line. A single position counts as a range whose ends are
    // equal, so "2,5,9" is expected as "2-2 5-5 9-9".
    void positionLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("ranges");
        // Text with nothing but blanks is a valid list of no positions. Once there is a comma,
        // each side of it must hold an item, which is why "1,", "," and "1,,2" are refused below.
        QTest::newRow("empty") << QString() << true << QString();
        QTest::newRow("list") << QStringLiteral("2,5,9") << true << QStringLiteral("2-2 5-5 9-9");
        QTest::newRow("range") << QStringLiteral("1-1000") << true << QStringLiteral("1-1000");
        QTest::newRow("mixed") << QStringLiteral("1-3, 7") << true << QStringLiteral("1-3 7-7");
        QTest::newRow("zero") << QStringLiteral("0") << false << QString();
        QTest::newRow("backwards") << QStringLiteral("5-2") << false << QString();
        QTest::newRow("word") << QStringLiteral("two") << false << QString();
        QTest::newRow("trailing comma") << QStringLiteral("1,") << false << QString();
        QTest::newRow("blank") << QStringLiteral(" ") << true << QString();
        QTest::newRow("only a comma") << QStringLiteral(",") << false << QString();
        QTest::newRow("two commas") << QStringLiteral("1,,2") << false << QString();
        // Blanks are allowed around numbers, dashes and commas, the ideographic space U+3000
        // included, but not inside a number, as "1 2" shows further down.
        QTest::newRow("blanks around") << QStringLiteral(" 3 - 4 ,\u3000"
                                                         "5")
                                       << true << QStringLiteral("3-4 5-5");
        QTest::newRow("leading zeros")
            << QStringLiteral("007-010") << true << QStringLiteral("7-10");
        QTest::newRow("blank inside a number") << QStringLiteral("1 2") << false << QString();
        QTest::newRow("plus sign") << QStringLiteral("+5") << false << QString();
        QTest::newRow("open range") << QStringLiteral("5-") << false << QString();
        QTest::newRow("two dashes") << QStringLiteral("1-2-3") << false << QString();
        // U+FF15 is a digit to Unicode but not to this parser, which takes ASCII digits only.
        QTest::newRow("full-width digit") << QStringLiteral("\uFF15") << false << QString();
        // The value is 2^64 - 1, the most an unsigned 64-bit position can hold. The next row is
        // greater by one and has to be refused rather than wrap round to 0.
        QTest::newRow("largest") << QStringLiteral("18446744073709551615") << true
                                 << QStringLiteral("18446744073709551615-18446744073709551615");
        QTest::newRow("too large") << QStringLiteral("18446744073709551616") << false << QString();
        // The length is passed because a C string would end at the NUL, and the row would then
        // test a plain "5", which is valid.
        QTest::newRow("NUL after a number") << QString::fromLatin1("5\0x", 3) << false << QString();
        QTest::newRow("NUL alone") << QString(QChar(0)) << false << QString();
    }

    void positionLists()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, ranges);
        const auto parsed = parsePositionList(text);
        // A refused list has no ranges to look at, so the test ends right after this check for
        // such rows.
        QCOMPARE(bool(parsed), valid);
        if (!parsed)
            return;
        QStringList shown;
        for (const PositionRange& r : *parsed)
            shown << QStringLiteral("%1-%2").arg(r.first).arg(r.last);
        QCOMPARE(shown.join(u' '), ranges);
    }

    // In a file, blanks and line breaks separate positions as commas do,
    // and empty items between them are nothing.
    void positionListsInAFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("ranges");
        // Unlike the command line form, separators may stand alone or repeat here: "1,\n,2" is two
        // positions, with the empty items between them dropped.
        QTest::newRow("empty") << QByteArray() << true << QString();
        QTest::newRow("separators only") << QByteArray(",\r\n, \t") << true << QString();
        QTest::newRow("lines") << QByteArray("1\r\n3-4\n\n9") << true
                               << QStringLiteral("1-1 3-4 9-9");
        QTest::newRow("commas and lines")
            << QByteArray("1,\n,2") << true << QStringLiteral("1-1 2-2");
        // The literal is split because a \x escape takes in as many hex digits as follow; joined,
        // the 5 would become part of the escape.
        QTest::newRow("no-break space around") << QByteArray("\xa0"
                                                             "5\xa0")
                                               << true << QStringLiteral("5-5");
        // The byte A0 is trimmed from around a number but does not separate items. Standing before
        // a blank it forms an item of its own, and that item holds no number.
        QTest::newRow("blank item beside another") << QByteArray("\xa0 5") << false << QString();
        // Valid on the command line, refused in a file: the blanks separate here, so the dash
        // becomes an item by itself.
        QTest::newRow("spaced dash") << QByteArray("5 - 9") << false << QString();
        QTest::newRow("NUL") << QByteArray("5\0x", 3) << false << QString();
        // Five bytes, with the length given so that the NUL and what follows it are included. The
        // NUL is an item between two separators, not an empty one to be dropped.
        QTest::newRow("NUL between lines") << QByteArray("5\n\0\n6", 5) << false << QString();
    }
    void positionListsInAFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(QString, ranges);
        // Declared ahead of the reader, whose callback holds a reference to it and fills it while
        // the pieces are read.
        QStringList shown;
        PositionListReader reader(
            PositionListReader::Separators::CommasAndBlanks,
            [&](PositionRange r) { shown << QStringLiteral("%1-%2").arg(r.first).arg(r.last); });
        // Cut anywhere, the pieces read the same.
        for (qsizetype at = 0; at < text.size(); ++at)
            reader.read(QByteArrayView(text).sliced(at, 1));
        // The last item has no separator after it, so it can only be completed here: in
        // "1\r\n3-4\n\n9" the 9 is still pending when the loop ends. For empty text the loop does
        // not run and this call alone decides.
        QCOMPARE(reader.finish(), valid);
        // Ranges ahead of a bad item may have been handed over already, so for an invalid list the
        // collected text says nothing.
        if (valid)
            QCOMPARE(shown.join(u' '), ranges);
    }

    // Ranges in any order and overlapping, joined; one reaching past the rows
    // is named, first come first.
    void markedPositions_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("outOfRange");
        QTest::newRow("none") << QString() << QString() << QString();
        QTest::newRow("apart") << QStringLiteral("9,2,5") << QStringLiteral("2-2 5-5 9-9")
                               << QString();
        // Neighbours join even without sharing a row: 3, 1-2 and 4-5 arrive out of order and come
        // out as the single range 1-5.
        QTest::newRow("adjacent joined")
            << QStringLiteral("3,1-2,4-5") << QStringLiteral("1-5") << QString();
        QTest::newRow("overlapping")
            << QStringLiteral("2-8,1-3,7-10") << QStringLiteral("1-10") << QString();
        // The repeated part ends in a comma, and the 4 after it keeps the list valid. A thousand
        // copies of the whole range still leave one range.
        QTest::newRow("copies of one range")
            << QStringLiteral("1-10,").repeated(1000) + "4" << QStringLiteral("1-10") << QString();
        QTest::newRow("the last row")
            << QStringLiteral("10") << QStringLiteral("10-10") << QString();
        // With ten rows, both 12 and 11-20 lie outside. The one that came first in the list is
        // reported, not the lower one, and neither adds a mark, while 1 and 3 keep theirs.
        QTest::newRow("past the rows") << QStringLiteral("1,12,11-20,3")
                                       << QStringLiteral("1-1 3-3") << QStringLiteral("12-12");
    }
    void markedPositions()
    {
        QFETCH(QString, list);
        QFETCH(QString, marked);
        QFETCH(QString, outOfRange);
        const auto parsed = parsePositionList(list);
        QVERIFY(parsed);
        // Ten rows, so positions 1 to 10 can be marked; the table is written for this number.
        MarkedPositions marks(10);
        for (const PositionRange& r : *parsed)
            marks.add(r);
        // The ranges come back sorted and joined, whatever the order in which they were added.
        QStringList shown;
        for (const PositionRange& r : marks.ranges())
            shown << QStringLiteral("%1-%2").arg(r.first).arg(r.last);
        QCOMPARE(shown.join(u' '), marked);
        const auto& outside = marks.outOfRange();
        QCOMPARE(outside ? QStringLiteral("%1-%2").arg(outside->first).arg(outside->last)
                         : QString(),
                 outOfRange);
    }

    void fileFailuresInOneEnglishLine_data()
    {
        // The system's reason follows only where the kind does not already
        // say it ("no such file (No such file or directory)" says it twice).
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("withReason");
        QTest::newRow("not found")
            << int(FileError::NotFound) << QStringLiteral("no such file") << false;
        QTest::newRow("no reader")
            << int(FileError::NoReader) << QStringLiteral("named pipe") << false;
        QTest::newRow("link loop") << int(FileError::LinkLoop)
                                   << QStringLiteral("too many levels of symbolic links") << false;
        QTest::newRow("full") << int(FileError::DiskFull) << QStringLiteral("disk is full")
                              << false;
        QTest::newRow("unusable") << int(FileError::UnusableName)
                                  << QStringLiteral("cannot be used") << false;
        QTest::newRow("other") << int(FileError::Failed) << QStringLiteral("cannot write") << true;
    }

    void fileFailuresInOneEnglishLine()
    {
        QFETCH(int, kind);
        QFETCH(QString, says);
        QFETCH(bool, withReason);
        // The file name holds %1 on purpose. If the message were put together by one arg() call
        // after another, a later value would land inside the name and the check of the line's
        // start would fail.
        const QString line = englishFileMessage(FileResult::failure(
            FileError(kind), FileAction::Write, QStringLiteral("a%1.zjl"), QStringLiteral("why")));
        QVERIFY2(line.startsWith(QStringLiteral("a%1.zjl: ")), qPrintable(line));
        QVERIFY2(line.contains(says), qPrintable(line));
        // Checked in both directions: the reason must be there for the general failure and must be
        // absent where the kind has already said it.
        QCOMPARE(line.endsWith(QStringLiteral(" (why)")), withReason);
        QVERIFY(!line.contains(u'\n'));
    }

    void rowsAsCsv()
    {
        const Run r = run({QStringLiteral("rows"), m_db});
        QCOMPARE(r.status, 0);
        const QList<QByteArray> lines = r.out.split('\n');
        QCOMPARE(lines.size(), 5); // four rows and the empty rest
        // The title "b, with comma" has 13 characters and is shown at its full width of 50, so 37
        // blanks follow it.
        const QByteArray pad47 = QByteArray(50 - 13, ' ');
        // Splitting on the line feed leaves the carriage return at the end of each line. The level
        // 12 is padded to three places, and "off" is the tenth column, the mark, which reads "on"
        // for a marked row.
        QCOMPARE(lines[0],
                 "\"b, with comma" + pad47 + "\",artist,genre,songs\\a.bms, 12,0,150,0,0,off,0\r");
        QVERIFY(lines[1].startsWith("\"a \"\"quoted\"\""));
        // The tempo of -7.5 is shown as the whole number -8, with a blank before it as for a short
        // level.
        QVERIFY(lines[1].contains(", -8,"));
        // The byte 80 does not decode and is shown as U+FFFD, which is EF BF BD in UTF-8. The
        // export test finds the original byte in the written list.
        QVERIFY(lines[2].startsWith("\xEF\xBF\xBD raw"));
        QVERIFY(lines[3].startsWith(QStringLiteral("曲名").toUtf8()));
    }

    void rowsMatchTheCellsByteForByte_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<DisplayEncoding>("shown");
        // An empty name stands for leaving the option out, so this row ties the program's default
        // to a default-constructed DisplayEncoding.
        QTest::newRow("default") << QString() << DisplayEncoding{};
        QTest::newRow("cp932") << "cp932" << codePage932Only;
        QTest::newRow("cp949") << "cp949" << DisplayEncoding{true, ForeignEncoding::Cp949};
        QTest::newRow("gbk") << "gbk" << DisplayEncoding{true, ForeignEncoding::Gbk};
    }

    // Every byte pair, the specials at every place, UTF-8 beyond the BMP
    // (U+10080 has a low half that looks like an escape), then random
    // records, past the size of one block of the streamed output: the fast
    // writer gives the cells' own bytes.
    void rowsMatchTheCellsByteForByte()
    {
        QFETCH(QString, encoding);
        QFETCH(DisplayEncoding, shown);
        // Grows into a whole database file: made-up records first, random bytes after them. It
        // must end on a record boundary.
        QByteArray bytes;
        for (int lead = 0x80; lead < 0x100; ++lead) {
            QByteArray title;
            for (int trail = 0; trail < 0x100; ++trail) {
                title += char(lead);
                title += char(trail == '\r' || trail == '\n' ? '"' : trail);
                // Fifty bytes fill the title field, so a record is made after each 25 pairs and
                // the next title starts empty.
                if (title.size() >= 50) {
                    bytes += RawRecord().title(title).location(title + title).flags(3).bytes;
                    title.clear();
                }
            }
        }
        // Each special at every place of a title, so that the eight-byte
        // search meets it in every lane and in every short tail.
        for (const char special : {',', '"', '\r', '\n'}) {
            for (int at = 0; at < 50; ++at) {
                QByteArray title(at, 'x');
                title += special;
                bytes += RawRecord().title(title).artist(title.mid(at / 2)).flags(1).bytes;
            }
        }
        // Two four-byte characters with a blank between them: U+10080, whose low surrogate is
        // DC80, and the note from the emoji title.
        bytes += RawRecord().title("\xF0\x90\x82\x80 \xF0\x9F\x8E\xB5").flags(1).bytes;
        bytes += RawRecord().title(euckrHangul).artist(gbkChinese).flags(1).bytes;
        // A fixed seed makes a failure repeatable with the same standard library. The expected
        // text is computed from the same file, so the values drawn do not matter to the
        // comparison.
        std::mt19937 rng(14);
        std::uniform_int_distribution<int> byte(0, 255);
        // The records so far are 219 bytes each, and filling goes on byte by byte to exactly 70000
        // records, 15330000 bytes. The file therefore has no cut record at its end.
        while (bytes.size() < 70000 * 219)
            bytes += char(byte(rng));
        const QString db = path(QStringLiteral("pairs.sdb"));
        QVERIFY(writeFile(db, bytes));
        SongList list;
        // The expected rows come from the library's own loader reading the same file, so the test
        // compares two ways of writing the cells and not two ways of reading them.
        QVERIFY(loadDatabase(db, list, MissingDatabase::Fail).ok());
        // Has to match the --encoding given to the program below, and has to be set before the
        // cells are asked for their text.
        list.setDisplayEncoding(shown);
        const QStringList choice = encoding.isEmpty()
                                       ? QStringList{}
                                       : QStringList{QStringLiteral("--encoding"), encoding};
        const Run r = run(QStringList{QStringLiteral("rows"), db} + choice);
        QCOMPARE(r.status, 0);
        const QByteArray expected = expectedCsv(list);
        // Sizes go first because a mismatch there is reported with both numbers, while the plain
        // comparison that follows only says that many megabytes differ.
        QCOMPARE(r.out.size(), expected.size());
        QVERIFY(r.out == expected);
        const Run sorted =
            run(QStringList{QStringLiteral("rows"), db, QStringLiteral("--sort"), "2"} + choice);
        QCOMPARE(sorted.status, 0);
        // The option counts columns from 1, so "2" is the artist. The list is sorted in place only
        // now, because the comparison above needed it in load order.
        sortRows(list, cell::Artist, SortOrder::Ascending);
        QVERIFY(sorted.out == expectedCsv(list));
    }

    void marksFromAFileOrStandardInput_data()
    {
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QByteArray>("list");
        // Each row names positions 1, 3 and 4, in different forms and orders, so a single
        // reference export serves them all.
        QTest::newRow("file, a line each") << QStringLiteral("@file") << QByteArray("1\n3-4\n");
        QTest::newRow("file, CR LF and commas")
            << QStringLiteral("@file") << QByteArray("1,\r\n3-4\r\n");
        QTest::newRow("standard input") << QStringLiteral("-") << QByteArray("4 3 1");
    }

    void marksFromAFileOrStandardInput()
    {
        QFETCH(QString, mark);
        QFETCH(QByteArray, list);
        const QString listFile = path(QStringLiteral("marks.txt"));
        QVERIFY(writeFile(listFile, list));
        const QString out = path(QStringLiteral("listed.zjl"));
        // "@file" in the table is replaced by an @ and the real path, which is the program's own
        // way of naming a list file. Standard input gets the list only for "-"; otherwise it is
        // closed without data.
        const Run r = run({QStringLiteral("export"), m_db, out, QStringLiteral("--mark"),
                           mark == QLatin1String("@file") ? u'@' + listFile : mark},
                          mark == QLatin1String("-") ? list : QByteArray());
        QCOMPARE(r.status, 0);
        const QString inline_ = path(QStringLiteral("inline.zjl"));
        QCOMPARE(run({QStringLiteral("export"), m_db, inline_, QStringLiteral("--mark"),
                      QStringLiteral("1,3,4")})
                     .status,
                 0);
        // The list follows the order of the rows, not that of the marks: "4 3 1" gives the same
        // file as "1,3,4".
        QCOMPARE(readFile(out), readFile(inline_));
        QCOMPARE(readFile(out).size(), 3 * 219);
    }

    // Started with a standard stream closed (`<&-`), the program neither
    // reads nor writes whatever file took its number: --mark - says that
    // there is no standard input (it read an event counter of Qt's that had
    // taken it, "Resource temporarily unavailable"), and a note meant for a
    // closed standard error never reaches the list being written.
    void closedStandardStreams_data()
    {
        // The columns are the descriptors to close, the --mark value, the status, the text
        // expected in the errors, and the number of records written. A count of -1 means that the
        // output file must not exist.
        QTest::addColumn<QList<int>>("closed");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("says");
        QTest::addColumn<int>("records");
        QTest::newRow("no input for --mark -") << QList<int>{0} << QStringLiteral("-") << 1
                                               << QByteArray("standard input is closed") << -1;
        // With standard error closed as well, no message can reach the test, so the expected text
        // is empty and only the status and the missing file are checked.
        QTest::newRow("no input, output or errors for --mark -")
            << QList<int>{0, 1, 2} << QStringLiteral("-") << 1 << QByteArray() << -1;
        QTest::newRow("no errors for the notes")
            << QList<int>{2} << QStringLiteral("1") << 0 << QByteArray() << 1;
        QTest::newRow("nothing open, the notes")
            << QList<int>{0, 1, 2} << QStringLiteral("1") << 0 << QByteArray() << 1;
    }

    void closedStandardStreams()
    {
        QFETCH(QList<int>, closed);
        QFETCH(QString, mark);
        QFETCH(int, status);
        QFETCH(QByteArray, says);
        QFETCH(int, records);
        // A list of records the database does not hold: a note on stderr.
        const QString other = path(QStringLiteral("others.zjl"));
        QVERIFY(writeFile(other, RawRecord().title("Not here").bytes +
                                     RawRecord().title("Nor this").bytes));
        const QString out = path(QStringLiteral("closed.zjl"));
        // Each data row uses the same name. A file left by an earlier row would make the check for
        // a missing output fail, or pass for a list this run did not write.
        QFile::remove(out);
        QProcess p;
        // The modifier runs in the child after QProcess has set up the streams and before the
        // program starts, so it closes the pipes just made. Only calls that are allowed after a
        // fork belong there, and close() is one. The list is captured by value and read without
        // being changed.
        p.setChildProcessModifier([closed] {
            for (const int fd : closed)
                ::close(fd);
        });
        p.start(QStringLiteral(TORVIN_CLI),
                {QStringLiteral("export"), m_db, out, QStringLiteral("--mark"), mark,
                 QStringLiteral("--marks-from"), other});
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), status);
        // An empty expected text is contained in anything, so the rows without a message pass here
        // whatever was printed.
        QVERIFY2(p.readAllStandardError().contains(says), says.constData());
        // For a refused command it is not enough that the list is empty: no file may have been
        // created at all.
        if (records < 0) {
            QVERIFY(!QFileInfo::exists(out));
            return;
        }
        // left() returns less than asked for if the file is too short, which would weaken the next
        // check without a sign, so the length is made sure of first.
        QVERIFY(readFile(m_db).size() >= records * 219);
        // Position 1 is the first record of the database, so the list must equal its first 219
        // bytes. A note written into the file through a reused descriptor would break this.
        QCOMPARE(readFile(out), readFile(m_db).left(records * 219));
    }

    // Started with standard output closed (`>&-`), a command that prints
    // says that it cannot, with status 1, instead of writing its CSV to the
    // null device that stands in for the stream and ending as if done. So
    // does an export to a name of standard output (its list went to that
    // null device, status 0); one to the null device by its own name is
    // written there as asked.
    void closedStandardOutput_data()
    {
        // DB, TABLE and LINK in the arguments stand for paths that are known only when the test
        // runs.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::newRow("rows as read")
            << QStringList{QStringLiteral("rows"), QStringLiteral("DB")} << 1;
        QTest::newRow("rows sorted") << QStringList{QStringLiteral("rows"), QStringLiteral("DB"),
                                                    QStringLiteral("--sort"), QStringLiteral("1")}
                                     << 1;
        QTest::newRow("rows filtered")
            << QStringList{QStringLiteral("rows"), QStringLiteral("DB"), QStringLiteral("--filter"),
                           QStringLiteral("a")}
            << 1;
        QTest::newRow("table") << QStringList{QStringLiteral("table"), QStringLiteral("TABLE"),
                                              QStringLiteral("DB")}
                               << 1;
        // The four names of standard output and /dev/null go through the same command, so the
        // different status comes from the output name alone.
        const auto exportTo = [](const QString& out) {
            return QStringList{QStringLiteral("export"), QStringLiteral("DB"), out,
                               QStringLiteral("--mark"), QStringLiteral("1")};
        };
        QTest::newRow("export to /dev/stdout") << exportTo(QStringLiteral("/dev/stdout")) << 1;
        QTest::newRow("export to /dev/fd/1") << exportTo(QStringLiteral("/dev/fd/1")) << 1;
        QTest::newRow("export to /proc/self/fd/1")
            << exportTo(QStringLiteral("/proc/self/fd/1")) << 1;
        QTest::newRow("export to a link to /dev/stdout") << exportTo(QStringLiteral("LINK")) << 1;
        QTest::newRow("export to /dev/null") << exportTo(QStringLiteral("/dev/null")) << 0;
    }

    void closedStandardOutput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        const QString table = path(QStringLiteral("closed-output.json"));
        QVERIFY(writeFile(table, R"([{"level":"1","title":"a","artist":"b"}])"));
        const QString link = path(QStringLiteral("output-link.zjl"));
        // QFile::link does not replace an existing name, and an earlier data row has left the link
        // behind.
        QFile::remove(link);
        QVERIFY(QFile::link(QStringLiteral("/dev/stdout"), link));
        // The replacement works on parts of strings and respects case, so the command "table" is
        // left alone. New rows must not use these capital words inside another argument.
        arguments.replaceInStrings(QStringLiteral("TABLE"), table);
        arguments.replaceInStrings(QStringLiteral("DB"), m_db);
        arguments.replaceInStrings(QStringLiteral("LINK"), link);
        QProcess p;
        // Only standard output is closed. Standard error stays open, so that the message can be
        // read below.
        p.setChildProcessModifier([] { ::close(1); });
        p.start(QStringLiteral(TORVIN_CLI), arguments);
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), status);
        // Compares two truths: the message must appear when the command is refused, and must not
        // appear for the export to /dev/null, which ends with 0.
        QCOMPARE(p.readAllStandardError().contains("standard output is closed"), status != 0);
    }

    // An export to a name of standard output that a shell opened to append
    // to a file (`>> all.zjl`) puts the list after what the file held; it
    // replaced the file, and the lists gathered there were lost. Opened to
    // be cut (`>`), the file holds the list alone.
    void anExportToStandardOutputAppendsWhereTheShellAppends_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<bool>("append");
        QTest::newRow("/dev/stdout, >>") << QStringLiteral("/dev/stdout") << true;
        QTest::newRow("/dev/fd/1, >>") << QStringLiteral("/dev/fd/1") << true;
        QTest::newRow("/dev/stdout, >") << QStringLiteral("/dev/stdout") << false;
    }

    void anExportToStandardOutputAppendsWhereTheShellAppends()
    {
        QFETCH(QString, out);
        QFETCH(bool, append);
        const QString gathered = path(QStringLiteral("gathered.zjl"));
        // One record stands for a list gathered earlier. It is row 1, while the export below marks
        // row 2, so the two parts can be told apart.
        const QByteArray before = readFile(m_db).left(219);
        QVERIFY(writeFile(gathered, before));
        QProcess p;
        // Opens the file the way the shell's >> or > would, and must be set before the process
        // starts. Because of this redirect the test cannot use run().
        p.setStandardOutputFile(gathered, append ? QIODevice::Append : QIODevice::Truncate);
        p.start(QStringLiteral(TORVIN_CLI), {QStringLiteral("export"), m_db, out,
                                             QStringLiteral("--mark"), QStringLiteral("2")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // What the same export writes to a file of its own.
        const QString alone = path(QStringLiteral("alone.zjl"));
        QCOMPARE(run({QStringLiteral("export"), m_db, alone, QStringLiteral("--mark"),
                      QStringLiteral("2")})
                     .status,
                 0);
        const QByteArray listed = readFile(alone);
        QCOMPARE(listed.size(), 219);
        // After >> the file holds 438 bytes, the old record and then the new one; after > it holds
        // the 219 new bytes alone.
        QCOMPARE(readFile(gathered), append ? before + listed : listed);
    }

    void manyScatteredMarks()
    {
        // Each title is the record's own number, so no two records are equal and a wrong one
        // cannot pass for the right one.
        QByteArray records;
        for (int i = 0; i < 100000; ++i)
            records += RawRecord().title(QByteArray::number(i)).bpm(0).bytes;
        const QString db = path(QStringLiteral("many.sdb"));
        QVERIFY(writeFile(db, records));
        QByteArray list;
        QByteArray expected;
        // Positions count from 1 and i from 0, so i = 0 marks position 1 and takes the bytes from
        // offset 0. The marks are 1, 3, 5 and so on to 99999: 50000 ranges of one row, none of
        // which touch and could be joined.
        for (int i = 0; i < 100000; i += 2) {
            list += QByteArray::number(i + 1) + '\n';
            expected += records.mid(i * 219, 219);
        }
        const QString out = path(QStringLiteral("many.zjl"));
        const Run r =
            run({QStringLiteral("export"), db, out, QStringLiteral("--mark"), QStringLiteral("-")},
                list);
        QCOMPARE(r.status, 0);
        QVERIFY(readFile(out) == expected);
    }

    void sortedRows_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("firstTitle");
        // The options count columns from 1, so 5 is the level and 1 the title. The undecodable
        // record has the lowest level and "b, with comma" the highest, with 12.
        QTest::newRow("by level") << QStringList{"--sort", "5"} << QByteArray("\xEF\xBF\xBD raw");
        QTest::newRow("by level, descending")
            << QStringList{"--sort", "5", "--descending"} << QByteArray("\"b, with comma");
        // Sorting looks at the title itself, not at its CSV form: both the first and the second
        // title are quoted in the output, and a comes before b.
        QTest::newRow("by title") << QStringList{"--sort", "1"} << QByteArray("\"a \"\"quoted");
    }

    void sortedRows()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, firstTitle);
        const Run r = run(QStringList{QStringLiteral("rows"), m_db} + args);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.startsWith(firstTitle), r.out.left(40).constData());
    }

    void filteredRows_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<QByteArray>>("levels");
        // An empty filter is a valid one that keeps each row, not a missing value.
        QTest::newRow("every row")
            << QStringList{"--filter", ""} << QList<QByteArray>{"1", "2", "3", "4"};
        // Half-width ｻｸﾗ finds the full-width サクラ of level 1 as well as the half-width one of
        // level 2.
        QTest::newRow("half-width kana")
            << QStringList{"--filter", "ｻｸﾗ"} << QList<QByteArray>{"1", "2"};
        // Both words must be found. Hiragana matches katakana of either width and case is ignored,
        // so only "ｻｸﾗ Blue" is left; サクラ lacks the second word.
        QTest::newRow("hiragana and case")
            << QStringList{"--filter", "さくら blue"} << QList<QByteArray>{"2"};
        QTest::newRow("full-width letters")
            << QStringList{"--filter", "blue"} << QList<QByteArray>{"2", "3"};
        QTest::newRow("sorted, then filtered")
            << QStringList{"--filter", "blue", "--sort", "5", "--descending"}
            << QList<QByteArray>{"3", "2"};
        // Finding nothing is no failure: the status is 0, with neither rows nor a message.
        QTest::newRow("nothing found") << QStringList{"--filter", "雪"} << QList<QByteArray>{};
    }

    void filteredRows()
    {
        QFETCH(QStringList, args);
        QFETCH(QList<QByteArray>, levels);
        const Run r = run(QStringList{QStringLiteral("rows"), m_kanaDb} + args);
        QCOMPARE(r.status, 0);
        // The class name is needed because the fetched column of the same name hides the method
        // here.
        QCOMPARE(TestCli::levels(r.out), levels);
        QCOMPARE(r.err, QByteArray());
    }

    // Fields, exclusions and phrases as the find bar reads them; a word that
    // only looks like a field is a note, a value that is not understood a
    // usage error before the database is read.
    void filteredByFields_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<QByteArray>>("levels");
        QTest::addColumn<QByteArray>("err");
        using Levels = QList<QByteArray>;
        // Both ends of the range count, and the rows keep their load order, which is why 12 comes
        // before 11.
        QTest::newRow("level range") << "lv:10-12" << 0 << Levels{"10", "12", "11"} << QByteArray();
        // Tempos 172 and 180 pass the first condition, and the exclusion then removes the hardcore
        // row of level 12, leaving 10. The words are one argument, so the dash in the middle is
        // not read as the start of an option.
        QTest::newRow("fast and not hardcore")
            << "bpm:>=170 -genre:hardcore" << 0 << Levels{"10"} << QByteArray();
        QTest::newRow("artist") << "artist:nova" << 0 << Levels{"10", "3"} << QByteArray();
        QTest::newRow("full-width") << "ＬＶ：１２" << 0 << Levels{"12"} << QByteArray();
        // Inside quotes the colon and the blanks around it are plain text, so "code" is not taken
        // for a field name.
        QTest::newRow("phrase") << "\"code : desert\"" << 0 << Levels{"12"} << QByteArray();
        // An unknown name before a colon does not stop the search: the whole word is looked for as
        // text and finds "Re:Born", and the note goes to standard error with status 0.
        QTest::newRow("title that looks like a field")
            << "re:born" << 0 << Levels{"11"} << QByteArray("\"re\" is not a field");
        // Nothing holds the text "artst:nova", so no rows come out. The status is still 0, and the
        // note suggests the field that is close to it.
        QTest::newRow("mistyped field")
            << "artst:nova" << 0 << Levels{} << QByteArray("did you mean \"artist\"");
        QTest::newRow("not a number") << "bpm:fast" << 2 << Levels{} << QByteArray("bpm:fast");
        // The blank ends the word, so the field is left without a value and the 12 does not belong
        // to it.
        QTest::newRow("no value") << "lv: 12" << 2 << Levels{} << QByteArray("\"lv:\"");
    }

    void filteredByFields()
    {
        QFETCH(QString, filter);
        QFETCH(int, status);
        QFETCH(QList<QByteArray>, levels);
        QFETCH(QByteArray, err);
        const QString db = path(QStringLiteral("fields.sdb"));
        const auto add = [](const char* title, const char* artist, const char* genre, int level,
                            float bpm) {
            return RawRecord().title(title).artist(artist).genre(genre).flags(0).level(level).bpm(
                bpm);
        };
        QVERIFY(writeFile(db, joined({add("Blue Night", "DJ Nova", "Trance", 10, 172),
                                      add("Code : Desert", "Ryo", "Hardcore", 12, 180),
                                      add("Re:Born", "Ryo", "Trance", 11, 150),
                                      add("Slow", "Nova", "Ambient", 3, 90)})));
        const Run r = run({QStringLiteral("rows"), db, QStringLiteral("--filter"), filter});
        QCOMPARE(r.status, status);
        QCOMPARE(TestCli::levels(r.out), levels);
        // A row without expected text demands silence on standard error; a row with one needs only
        // that part of the message.
        QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.contains(err), r.err.constData());
    }

    // Each title under each choice: shown in its encoding when that is
    // recognised or chosen, as code page 932 otherwise.
    void encodingOption_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        // False means that the title must come out as something other than the text; what it does
        // come out as is not fixed here.
        QTest::addColumn<bool>("shown");
        const QString hangul = QStringLiteral("한국어");
        const QString japanese = QStringLiteral("日本語の歌");
        const QString chinese = QStringLiteral("中文");
        const QString emoji = QStringLiteral("\U0001F3B5 beat");
        // Automatic choice recognises UTF-8 but not EUC-KR or GBK, which show as themselves only
        // when their code page is named.
        QTest::newRow("default, EUC-KR") << QString() << 0 << hangul << false;
        QTest::newRow("auto, EUC-KR") << "auto" << 0 << hangul << false;
        QTest::newRow("cp949, EUC-KR") << "cp949" << 0 << hangul << true;
        QTest::newRow("gbk, EUC-KR") << "gbk" << 0 << hangul << false;
        QTest::newRow("default, UTF-8") << QString() << 1 << japanese << true;
        // Naming cp932 turns the recognition of UTF-8 off, while cp949 and gbk, in the next rows,
        // still try UTF-8 first.
        QTest::newRow("cp932, UTF-8") << "cp932" << 1 << japanese << false;
        QTest::newRow("cp949, UTF-8 first") << "cp949" << 1 << japanese << true;
        QTest::newRow("gbk, UTF-8 first") << "gbk" << 1 << japanese << true;
        QTest::newRow("auto, GBK") << "auto" << 2 << chinese << false;
        QTest::newRow("gbk, GBK") << "gbk" << 2 << chinese << true;
        QTest::newRow("auto, code page 932") << "auto" << 3 << QStringLiteral("曲名") << true;
        QTest::newRow("cp932, code page 932") << "cp932" << 3 << QStringLiteral("曲名") << true;
        // The two-byte codes of this Japanese title are also valid GBK, so choosing gbk shows
        // other characters. A chosen encoding wins over code page 932 where both would fit.
        QTest::newRow("gbk, code page 932 valid as GBK")
            << "gbk" << 3 << QStringLiteral("曲名") << false;
        QTest::newRow("auto, beyond the BMP") << "auto" << 4 << emoji << true;
        QTest::newRow("cp949, beyond the BMP") << "cp949" << 4 << emoji << true;
    }

    void encodingOption()
    {
        QFETCH(QString, encoding);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(bool, shown);
        QStringList args = {QStringLiteral("rows"), m_foreignDb};
        if (!encoding.isEmpty())
            args << QStringLiteral("--encoding") << encoding;
        // Streamed and loaded rows alike.
        for (const QStringList& more : {QStringList{}, QStringList{"--sort", "5"}}) {
            const Run r = run(args + more);
            QCOMPARE(r.status, 0);
            const QList<QByteArray> lines = r.out.split('\n');
            // Five rows and the empty piece after the last line end.
            QCOMPARE(lines.size(), 6);
            const QByteArray title = titleOf(lines[row]);
            QCOMPARE(title == text.toUtf8(), shown);
            // Decoding and encoding again must change nothing. Even a title shown in the wrong
            // encoding has to be valid UTF-8, so raw bytes from the database may not leak into the
            // output.
            QVERIFY2(QString::fromUtf8(title).toUtf8() == title, title.constData());
        }
    }

    // The sort orders the text as shown: UTF-8 kanji before the code page
    // 932 ones once recognised, half-width kana where Hangul or hanzi are
    // not chosen.
    void sortByTheShownText_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QList<QByteArray>>("levels");
        // From cp932 to auto, levels 2 and 4 change places, because the UTF-8 title is then
        // compared as 日本語の歌 and no longer as the characters code page 932 makes of its bytes.
        QTest::newRow("cp932") << "cp932" << QList<QByteArray>{"4", "2", "5", "1", "3"};
        QTest::newRow("auto") << "auto" << QList<QByteArray>{"2", "4", "5", "1", "3"};
        QTest::newRow("cp949") << "cp949" << QList<QByteArray>{"2", "3", "4", "1", "5"};
        QTest::newRow("gbk") << "gbk" << QList<QByteArray>{"3", "4", "2", "1", "5"};
    }

    void sortByTheShownText()
    {
        QFETCH(QString, encoding);
        QFETCH(QList<QByteArray>, levels);
        const Run r = run({QStringLiteral("rows"), m_foreignDb, QStringLiteral("--sort"),
                           QStringLiteral("1"), QStringLiteral("--encoding"), encoding});
        QCOMPARE(r.status, 0);
        QCOMPARE(TestCli::levels(r.out), levels);
    }

    // Whatever is shown, the jukebox list holds the loaded records.
    void exportBytesUnderEveryEncoding_data()
    {
        QTest::addColumn<QString>("encoding");
        for (const char* name : {"auto", "cp932", "cp949", "gbk"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void exportBytesUnderEveryEncoding()
    {
        QFETCH(QString, encoding);
        const QByteArray db = readFile(m_foreignDb);
        const QString out = path(QStringLiteral("foreign.zjl"));
        const Run r = run({QStringLiteral("export"), m_foreignDb, out, QStringLiteral("--mark"),
                           QStringLiteral("1-5"), QStringLiteral("--sort"), QStringLiteral("1"),
                           QStringLiteral("--encoding"), encoding});
        QCOMPARE(r.status, 0);
        const QByteArray written = readFile(out);
        QCOMPARE(written.size(), db.size());
        // The export is sorted and the order differs with the encoding, so both files are cut into
        // records of 219 bytes and compared regardless of order. Equal sizes were checked above,
        // so each slice of the written file is whole.
        QList<QByteArray> in, back;
        for (qsizetype at = 0; at < db.size(); at += 219) {
            in << db.mid(at, 219);
            back << written.mid(at, 219);
        }
        // After sorting, a record that was lost, doubled or altered shows up as a difference.
        std::sort(in.begin(), in.end());
        std::sort(back.begin(), back.end());
        QCOMPARE(back, in);
    }

    void headerAndBom_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("start");
        // Eleven names, the tenth of them empty: that column is the mark. The header ends in CR LF
        // as the rows do.
        const QByteArray header =
            QStringLiteral("曲,ｱｰﾃｨｽﾄ,ジャンル,場所,LV,ﾗﾝｸ,BPM,絵,MIDI,,PLAYER\r\n").toUtf8();
        const QByteArray firstRow = QStringLiteral("サクラ").toUtf8();
        // The output is compared by its beginning only, so the first title is enough to show that
        // the first row follows directly after the BOM or the header.
        QTest::newRow("neither") << QStringList{} << firstRow;
        QTest::newRow("header") << QStringList{"--header"} << header + firstRow;
        QTest::newRow("bom") << QStringList{"--bom"} << "\xEF\xBB\xBF" + firstRow;
        QTest::newRow("both") << QStringList{"--header", "--bom"}
                              << "\xEF\xBB\xBF" + header + firstRow;
        // The header does not depend on there being rows: "none" is an ordinary word that no row
        // of this database holds.
        QTest::newRow("header over no rows")
            << QStringList{"--header", "--filter", "none"} << header;
    }

    void headerAndBom()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, start);
        const Run r = run(QStringList{QStringLiteral("rows"), m_kanaDb} + args);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.startsWith(start), r.out.left(80).constData());
        // One BOM at most, and at the start: a second one before the rows, or one that was not
        // asked for, changes the count.
        QCOMPARE(r.out.count("\xEF\xBB\xBF"), start.count("\xEF\xBB\xBF"));
    }

    // A list of rows 2 and 4 of the kana database as the CLI exports them,
    // followed by more copies of its first record and what the case adds.
    void savedLists_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QList<QByteArray>>("levels");
        QTest::addColumn<QString>("says");
        // A record that the kana database does not hold, appended whole or cut to stand for a
        // foreign entry.
        const QByteArray foreign = song(QStringLiteral("よそ")).bytes;
        QTest::newRow("all found") << 0 << QByteArray() << QList<QByteArray>{"2", "4"} << QString();
        // Two exported records and two foreign ones make 4, of which 2 have no row.
        QTest::newRow("two not found") << 0 << foreign + foreign << QList<QByteArray>{"2", "4"}
                                       << QStringLiteral("2 of its 4 records are not in");
        // Each record of the list takes up one row equal to it. The first record now stands there
        // three times against a single row, so 2 of the 4 are left over, and the row is not shown
        // twice.
        QTest::newRow("copies beyond the equal rows")
            << 2 << QByteArray() << QList<QByteArray>{"2", "4"}
            << QStringLiteral("2 of its 4 records are not in");
        // The first 100 of 219 bytes are not a record. They are reported by their length and do
        // not count among the records that were not found.
        QTest::newRow("cut last record") << 0 << foreign.left(100) << QList<QByteArray>{"2", "4"}
                                         << QStringLiteral("last 100 bytes");
    }

    void savedLists()
    {
        QFETCH(int, copies);
        QFETCH(QByteArray, extra);
        QFETCH(QList<QByteArray>, levels);
        QFETCH(QString, says);
        const QString list = path(QStringLiteral("saved.zjl"));
        Run r = run({QStringLiteral("export"), m_kanaDb, list, QStringLiteral("--mark"),
                     QStringLiteral("2,4")});
        QCOMPARE(r.status, 0);
        const QByteArray exported = readFile(list);
        // The list is rewritten from its own exported bytes, so what is looked up below has the
        // form the program writes.
        QVERIFY(writeFile(list, exported + exported.left(219).repeated(copies) + extra));

        r = run({QStringLiteral("rows"), m_kanaDb, QStringLiteral("--marked-from"), list});
        QCOMPARE(r.status, 0);
        QCOMPARE(TestCli::levels(r.out), levels);
        // The rows shown are exactly the marked ones, so "on" appears once in each.
        QCOMPARE(r.out.count(",on,"), levels.size());
        QVERIFY2(says.isEmpty() ? r.err.isEmpty() : QString::fromUtf8(r.err).contains(says),
                 r.err.constData());

        const QString out = path(QStringLiteral("continued.zjl"));
        // The marks of the list and those of --mark are put together. Positions count the rows as
        // sorted, so with levels descending 1 and 2 are levels 4 and 3; the list adds 2 and 4, and
        // 4, marked by both, is written once.
        r = run({QStringLiteral("export"), m_kanaDb, out, QStringLiteral("--marks-from"), list,
                 QStringLiteral("--mark"), QStringLiteral("1,2"), QStringLiteral("--sort"),
                 QStringLiteral("5"), QStringLiteral("--descending")});
        QCOMPARE(r.status, 0);
        QVERIFY2(says.isEmpty() ? r.err.isEmpty() : QString::fromUtf8(r.err).contains(says),
                 r.err.constData());
        const QByteArray written = readFile(out);
        QCOMPARE(written.size(), 3 * 219);
        // The level is one byte at offset 110 of a record, so the three are read at 110, 329 and
        // 548. They come out as 4, 3, 2, the sorted order.
        QCOMPARE(written.mid(110, 1) + written.mid(219 + 110, 1) + written.mid(438 + 110, 1),
                 QByteArray("\x04\x03\x02"));
    }

    // A list cut from the database itself holds the records as loaded (a
    // tempo with a fraction, fields that begin with spaces): its rows are
    // found, as they are in a list the export wrote.
    void savedListsAsLoaded()
    {
        const QByteArray records =
            joined({song("Half").bpm(150.5f), song("Other"),
                    song("Padded").artist("  artist").genre(" genre").location("  a.bms")});
        const QString db = path(QStringLiteral("own.sdb"));
        const QString list = path(QStringLiteral("cut.zjl"));
        QVERIFY(writeFile(db, records));
        // The first and third of three records: bytes 0 to 218, and everything from 438 on.
        QVERIFY(writeFile(list, records.left(219) + records.mid(438)));
        Run r = run({QStringLiteral("rows"), db, QStringLiteral("--marked-from"), list});
        QCOMPARE(r.status, 0);
        // Silence is part of the check. A record that was not matched would be reported here.
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        QCOMPARE(r.out.count(",on,"), 2);
        QVERIFY(r.out.startsWith("Half ") && r.out.contains("\nPadded "));
        const QString out = path(QStringLiteral("continued.zjl"));
        r = run({QStringLiteral("export"), db, out, QStringLiteral("--marks-from"), list});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        QCOMPARE(readFile(out).size(), 2 * 219);
    }

    void exportWritesTheMarkedRows()
    {
        const QString out = path(QStringLiteral("out.zjl"));
        // Sorted by level the rows are the undecodable title, then 3, 7 and 12. Positions 1 and
        // 3-4 therefore leave out level 3.
        Run r = run({QStringLiteral("export"), m_db, out, QStringLiteral("--mark"),
                     QStringLiteral("1,3-4"), QStringLiteral("--sort"), QStringLiteral("5")});
        QCOMPARE(r.status, 0);
        const QByteArray written = readFile(out);
        QCOMPARE(written.size(), 3 * 219);
        // The list holds the byte 80 itself, not the replacement character that the rows command
        // shows for it.
        QCOMPARE(written.mid(0, 4), QByteArray("\x80 ra"));
        QCOMPARE(written.mid(219 + 110, 1), QByteArray("\x07"));
        QCOMPARE(written.mid(438 + 110, 1), QByteArray("\x0C"));

        // An empty --mark is given, not missing, and marks nothing. The list is then the three
        // bytes of "0" and a line end rather than an empty file, and it replaces the longer list
        // written above.
        r = run({QStringLiteral("export"), m_db, out, QStringLiteral("--mark"), QString()});
        QCOMPARE(r.status, 0);
        QCOMPARE(readFile(out), QByteArray("0\r\n"));
    }

    // A named pipe with no writer: reading it would wait for ever.
    QString fifo()
    {
        const QString name = path(QStringLiteral("fifo"));
#ifndef Q_OS_WIN
        // The pipe is made once and kept for later calls. QVERIFY returns without a value and so
        // does not fit a function that returns a QString; qFatal ends the whole run instead.
        if (!QFileInfo::exists(name) && mkfifo(QFile::encodeName(name).constData(), 0600) != 0)
            qFatal("cannot make a named pipe");
#endif
        return name;
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        // Arguments that start with @ are replaced by real paths when the test runs. A doubled @
        // leaves one @ in front of the path, which is how the program is told to read a list from
        // a file.
        const QString db = QStringLiteral("@db");
        const QString out = QStringLiteral("@out");
        QTest::newRow("missing database")
            << QStringList{"rows", "@missing"} << 1 << QStringLiteral("missing.sdb");
        // The database has four rows, so 5 is a well-formed position that only the contents can
        // refute: status 1, not 2.
        QTest::newRow("position out of range")
            << QStringList{"export", db, out, "--mark", "5"} << 1 << QStringLiteral("out of range");
        QTest::newRow("unwritable output") << QStringList{"export", db, "@nofolder", "--mark", "1"}
                                           << 1 << QStringLiteral("x.zjl");
        QTest::newRow("no command") << QStringList{} << 2 << QStringLiteral("command");
        QTest::newRow("unknown command") << QStringList{"list", db} << 2 << QStringLiteral("list");
        // There are eleven columns, so 12 is one too many.
        QTest::newRow("bad column")
            << QStringList{"rows", db, "--sort", "12"} << 2 << QStringLiteral("--sort");
        QTest::newRow("two sort columns") << QStringList{"rows", db, "--sort", "1", "--sort", "2"}
                                          << 2 << QStringLiteral("--sort is given twice");
        QTest::newRow("descending without a sort")
            << QStringList{"export", db, out, "--mark", "1", "--descending"} << 2
            << QStringLiteral("--descending goes with --sort");
        QTest::newRow("bad list") << QStringList{"export", db, out, "--mark", "a"} << 2
                                  << QStringLiteral("--mark");
        QTest::newRow("missing list file") << QStringList{"export", db, out, "--mark", "@@missing"}
                                           << 1 << QStringLiteral("missing.sdb");
        // Not one of the replaced words, so it reaches the program as it is. Reading this device
        // would go on without end, so it has to be refused by its kind.
        QTest::newRow("list on a device") << QStringList{"export", db, out, "--mark", "@/dev/zero"}
                                          << 1 << QStringLiteral("not a regular file");
#ifndef Q_OS_WIN
        QTest::newRow("list on a pipe") << QStringList{"export", db, out, "--mark", "@@fifo"} << 1
                                        << QStringLiteral("not a regular file");
#endif
        QTest::newRow("list without a name") << QStringList{"export", db, out, "--mark", "@"} << 1
                                             << QStringLiteral("name of a file");
        QTest::newRow("export without marks")
            << QStringList{"export", db, out} << 2 << QStringLiteral("usage");
        QTest::newRow("missing saved list") << QStringList{"rows", db, "--marked-from", "@missing"}
                                            << 1 << QStringLiteral("no such file");
        QTest::newRow("saved list is a folder")
            << QStringList{"export", db, out, "--marks-from", "@folder"} << 1
            << QStringLiteral("folder");
        QTest::newRow("filter with export")
            << QStringList{"export", db, out, "--mark", "1", "--filter", "a"} << 2
            << QStringLiteral("--filter");
        QTest::newRow("marks-from with rows")
            << QStringList{"rows", db, "--marks-from", out} << 2 << QStringLiteral("--marks-from");
        QTest::newRow("mark with rows")
            << QStringList{"rows", db, "--mark", "1"} << 2 << QStringLiteral("--mark");
        QTest::newRow("empty output name")
            << QStringList{"export", db, "", "--mark", "1"} << 2 << QStringLiteral("empty");
        // A name given as nothing (a variable that was not set) is a
        // mistyped command, not a file "" that is not there.
        QTest::newRow("empty database name")
            << QStringList{"rows", ""} << 2 << QStringLiteral("the name of the database is empty");
        QTest::newRow("empty database name to export")
            << QStringList{"export", "", out, "--mark", "1"} << 2
            << QStringLiteral("the name of the database is empty");
        QTest::newRow("empty list name") << QStringList{"rows", db, "--marked-from", ""} << 2
                                         << QStringLiteral("--marked-from: the name of the list "
                                                           "is empty");
        QTest::newRow("empty list name to export")
            << QStringList{"export", db, out, "--marks-from", ""} << 2
            << QStringLiteral("--marks-from: the name of the list is empty");
        QTest::newRow("empty table address")
            << QStringList{"table", "", db} << 2 << QStringLiteral("the table's address is empty");
        // The table file does not exist either, yet the empty database name is what gets reported,
        // with status 2: names are checked before the table is read.
        QTest::newRow("empty database name of a table")
            << QStringList{"table", "@missing", ""} << 2
            << QStringLiteral("the name of the database is empty");
        // The address is a single blank and still counts as empty.
        QTest::newRow("empty table address to export")
            << QStringList{"export", db, out, "--marks-from-table", " "} << 2
            << QStringLiteral("--marks-from-table: the table's address is empty");
        QTest::newRow("unknown option")
            << QStringList{"rows", db, "--fast"} << 2 << QStringLiteral("fast");
        QTest::newRow("unknown encoding")
            << QStringList{"rows", db, "--encoding", "euc-kr"} << 2 << QStringLiteral("euc-kr");
        QTest::newRow("encoding without a name")
            << QStringList{"export", db, out, "--mark", "1", "--encoding"} << 2
            << QStringLiteral("encoding");
        QTest::newRow("filter twice") << QStringList{"rows", db, "--filter", "a", "--filter", "b"}
                                      << 2 << QStringLiteral("--filter is given more than once");
        QTest::newRow("mark twice") << QStringList{"export", db, out, "--mark", "1", "--mark", "2"}
                                    << 2 << QStringLiteral("--mark is given more than once");
        QTest::newRow("descending without sort")
            << QStringList{"rows", db, "--descending"} << 2 << QStringLiteral("--descending");
    }

    // The first item of a list that is not a position is named by a short
    // excerpt that a terminal shows as it is.
    void aBadListIsQuotedShortAndPrintable_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("quoted");
        // Eleven bytes, the NUL included. The item after the comma has one question mark for each
        // byte that cannot be printed: escape, then [2J, then four more, then x.
        QTest::newRow("binary bytes")
            << QByteArray("1,\x1b[2J\x07\xff\xfe\0x", 11) << QStringLiteral("\"?[2J????x\"");
        // The valid positions in front are not quoted, and the item of 100 letters is cut and ends
        // in three dots.
        QTest::newRow("a long item")
            << QByteArray("1,2,").repeated(30) + QByteArray(100, 'x')
            << QStringLiteral("\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\"");
        // The bad item comes after 600000 bytes of good ones. It ends at the blank, so the 7
        // behind it is not quoted.
        QTest::newRow("after a long list")
            << QByteArray("1\n").repeated(300000) + QByteArray("5\0x 7", 5)
            << QStringLiteral("\"5?x\"");
    }

    void aBadListIsQuotedShortAndPrintable()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, quoted);
        const Run r = run({QStringLiteral("export"), m_db, path(QStringLiteral("bad.zjl")),
                           QStringLiteral("--mark"), QStringLiteral("-")},
                          list);
        QCOMPARE(r.status, 2);
        // A line break or control character copied from the list would show up here or in the loop
        // below.
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY2(r.err.size() < 160, r.err.constData());
        // Only printable ASCII may remain; the closing line feed is left out of the check.
        for (const char c : r.err.chopped(1))
            QVERIFY2(c >= 0x20 && c <= 0x7E, r.err.toHex().constData());
        QVERIFY2(QString::fromUtf8(r.err).contains(quoted), r.err.constData());
    }

    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, says);
        const QString out = path(QStringLiteral("keep.zjl"));
        // The output exists beforehand with known contents, so a command that fails after opening
        // or emptying it is caught at the end.
        QVERIFY(writeFile(out, "keep"));
        // The fetched list is a copy, so the table is not changed. Whole arguments are compared,
        // and "@missing" therefore does not match "@@missing".
        for (QString& a : args) {
            if (a == QLatin1String("@db"))
                a = m_db;
            else if (a == QLatin1String("@out"))
                a = out;
            else if (a == QLatin1String("@@fifo"))
                a = u'@' + fifo();
            else if (a == QLatin1String("@@missing"))
                a = u'@' + path(QStringLiteral("missing.sdb"));
            else if (a == QLatin1String("@missing"))
                a = path(QStringLiteral("missing.sdb"));
            else if (a == QLatin1String("@folder"))
                a = m_dir.path();
            else if (a == QLatin1String("@nofolder"))
                a = path(QStringLiteral("nofolder/x.zjl"));
        }
        const Run r = run(args);
        QCOMPARE(r.status, status);
        QVERIFY2(QString::fromUtf8(r.err).contains(says), r.err.constData());
        QCOMPARE(r.err.count('\n'), 1);
        QCOMPARE(readFile(out), QByteArray("keep"));
        // A database that is not there must not be created by the attempt to read it.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("missing.sdb"))));
    }

    // An export named after the database itself (a slip of the keyboard, a
    // link) would replace the library with a short list: it is refused,
    // and the database stays as it was.
    void theDatabaseIsNeverTheOutput_data()
    {
        QTest::addColumn<QString>("out");
        QTest::newRow("the same name") << QStringLiteral("library.sdb");
        QTest::newRow("another spelling of it") << QStringLiteral("./sub/../library.sdb");
#ifndef Q_OS_WIN
        QTest::newRow("a symbolic link to it") << QStringLiteral("link.zjl");
        QTest::newRow("a hard link to it") << QStringLiteral("hard.zjl");
        QTest::newRow("a symbolic link to a hard link to it") << QStringLiteral("hard-link.zjl");
#endif
    }
    void theDatabaseIsNeverTheOutput()
    {
        QFETCH(QString, out);
        // A directory of its own, with a copy of the database. Should the export overwrite its
        // input, the shared database and the tests after this one are not affected.
        QTemporaryDir dir;
        // The spelling with sub/.. resolves only if that folder exists.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QString db = dir.filePath(QStringLiteral("library.sdb"));
        const QByteArray bytes = readFile(m_db);
        QVERIFY(writeFile(db, bytes));
        QVERIFY(QFile::link(db, dir.filePath(QStringLiteral("link.zjl"))));
#ifndef Q_OS_WIN
        const QString hard = dir.filePath(QStringLiteral("hard.zjl"));
        // A hard link has another name but no link to follow, so comparing resolved paths would
        // not reveal that it is the same file; the file's identity has to be compared.
        QCOMPARE(::link(QFile::encodeName(db).constData(), QFile::encodeName(hard).constData()), 0);
        QVERIFY(QFile::link(hard, dir.filePath(QStringLiteral("hard-link.zjl"))));
#endif
        const Run r = run({QStringLiteral("export"), db, dir.filePath(out),
                           QStringLiteral("--mark"), QStringLiteral("1")});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("is the database itself"), r.err.constData());
        QCOMPARE(r.err.count('\n'), 1);
        // An error message alone is not enough: the database must still hold the same bytes.
        QCOMPARE(readFile(db), bytes);
    }

    // Names from Japanese archives often arrive as code page 932 bytes,
    // which are not UTF-8: "\x82\xa0" is the kana A.
    void namesThatAreNotUtf8AreRefused_data()
    {
        QTest::addColumn<QString>("command"); // with NAME for the bytes
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("says");
        QTest::newRow("rows") << QStringLiteral("rows NAME") << 1 << QByteArray("cannot be used");
        QTest::newRow("export to it")
            << QStringLiteral("export DB NAME --mark 1") << 1 << QByteArray("cannot be used");
        QTest::newRow("positions from it") << QStringLiteral("export DB out.zjl --mark @NAME") << 1
                                           << QByteArray("cannot be used");
    }

    void namesThatAreNotUtf8AreRefused()
    {
        QFETCH(QString, command);
        QFETCH(int, status);
        QFETCH(QByteArray, says);
        QTemporaryDir dir;
        // The name as Qt would decode the bytes: opening it would open this
        // other file.
        const QString lookalike = dir.filePath(QStringLiteral("\uFFFD\uFFFD.sdb"));
        // If the program opened the decoded name, it would find this valid database and succeed,
        // and the test would notice.
        QVERIFY(writeFile(lookalike, song(QStringLiteral("another song")).bytes));
        // A QProcess argument cannot carry these bytes, so the shell makes them: printf turns the
        // octal 202 and 240 into 82 and A0. The three values are filled in by one arg() call, so a
        // % inside one of them is not replaced again.
        const QString script =
            QStringLiteral("cd '%1' && exec '%2' %3")
                .arg(dir.path(), QStringLiteral(TORVIN_CLI),
                     QString(command)
                         .replace(QStringLiteral("NAME"),
                                  QStringLiteral("\"$(printf '\\202\\240.sdb')\""))
                         .replace(QStringLiteral("DB"), m_db));
        QProcess p;
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        QVERIFY(p.waitForFinished(30000));
        const QByteArray err = p.readAllStandardError();
        QCOMPARE(p.exitCode(), status);
        QVERIFY2(err.contains(says), err.constData());
        QCOMPARE(err.count('\n'), 1);
        QVERIFY(p.readAllStandardOutput().isEmpty());
        // The lookalike must still be the only file, so neither the export under the bad name nor
        // out.zjl was created.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"\uFFFD\uFFFD.sdb"});
        QCOMPARE(readFile(lookalike), song(QStringLiteral("another song")).bytes);
    }

    // Bytes that are not UTF-8 in a text option are a mistyped command
    // (status 2), not a file name that cannot be used.
    void textThatIsNotUtf8IsAUsageError_data()
    {
        QTest::addColumn<QString>("options"); // with TEXT for the bytes
        QTest::addColumn<QByteArray>("says");
        QTest::newRow("--filter") << QStringLiteral("--filter TEXT") << QByteArray("--filter");
        QTest::newRow("--filter=") << QStringLiteral("--filter=TEXT") << QByteArray("--filter");
        QTest::newRow("--sort") << QStringLiteral("--sort TEXT") << QByteArray("--sort");
    }
    void textThatIsNotUtf8IsAUsageError()
    {
        QFETCH(QString, options);
        QFETCH(QByteArray, says);
        // The same way of making the bytes as above. exec puts the program in the shell's place,
        // so its exit status is the one read below.
        const QString script =
            QStringLiteral("exec '%1' rows '%2' %3")
                .arg(QStringLiteral(TORVIN_CLI), m_db,
                     QString(options).replace(QStringLiteral("TEXT"),
                                              QStringLiteral("\"$(printf '\\202\\240')\"")));
        QProcess p;
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        QVERIFY(p.waitForFinished(30000));
        const QByteArray err = p.readAllStandardError();
        QCOMPARE(p.exitCode(), 2);
        // The message starts its complaint with the option's name and a colon, in the same form
        // whether the value was given with a blank or with an equals sign.
        QVERIFY2(err.contains(says + ": "), err.constData());
        QVERIFY2(err.contains("not valid UTF-8"), err.constData());
        QCOMPARE(err.count('\n'), 1);
        QVERIFY(p.readAllStandardOutput().isEmpty());
    }

    void helpAndVersion()
    {
        const Run help = run({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.contains("export"));
        // Qt's ready-made help option brings --help-all along. This program neither lists it nor
        // accepts it, and answers it as an unknown option with status 2.
        QVERIFY2(!help.out.contains("--help-all"), help.out.constData());
        const Run helpAll = run({QStringLiteral("--help-all")});
        QCOMPARE(helpAll.status, 2);
        QVERIFY(helpAll.err.contains("help-all"));
        const Run version = run({QStringLiteral("--version")});
        QCOMPARE(version.status, 0);
        QVERIFY(version.out.contains(TORVIN_VERSION));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
