/*
 * Runs invented byte strings and texts through the table parsing code and compares the results
 * with fixed expectations. Qt Test pairs a slot with the one of the same name ending in _data:
 * that one declares columns and adds rows, then the test slot runs once per row and fetches the
 * columns by name and type. Pages, headers and data, in various encodings, go through
 * readTableDocument; the steps around it, such as decoding entities or assembling levels, are also
 * called directly. The class has no fields, so the slots can run alone or in another order.
 */
#include "songdata/tables/chart_locations.h"
#include "songdata/tables/document_encoding.h"
#include "songdata/tables/html_entities.h"
#include "songdata/tables/table_document.h"
#include "songdata/text/cp932.h"

#include <QStringEncoder>
#include <QTest>

Q_DECLARE_METATYPE(TableError)

// JSON written with ' for ", to keep the fixtures readable.
QByteArray withQuotes(QByteArray json)
{
    // The parameter is a copy, so the caller's bytes stay as they are. A ' becomes " even inside a
    // title, so a fixture passed through here cannot hold an apostrophe as text.
    return json.replace('\'', '"');
}

// The documents of a difficulty table as tables publish them, each a small
// invented example of one variation.
class TestTableDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageNamesItsHeader_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("header");
        QTest::newRow("double quotes")
            << QByteArray(
                   "<html><head><meta name=\"bmstable\" content=\"header.json\"></head></html>")
            << "header.json";
        QTest::newRow("single quotes, content first")
            << QByteArray("<meta content='data/head.json' name='bmstable'>") << "data/head.json";
        QTest::newRow("over several lines, upper case")
            << QByteArray("<META\n  NAME=\"BMSTABLE\"\r\n  CONTENT=\"h.json\"\n/>") << "h.json";
        QTest::newRow("unquoted") << QByteArray("<meta name=bmstable content=h.json>") << "h.json";
        // The content is an attribute value, so its entities are decoded before it is used as an
        // address: the &amp; between two query parameters has to arrive as a bare &. The two metas
        // before it must not end the search.
        QTest::newRow("after other metas, an entity")
            << QByteArray("<meta charset=\"utf-8\"><meta name=\"viewport\" content=\"w\">"
                          "<meta name=\"bmstable\" content=\"h.json?a=1&amp;b=2\">")
            << "h.json?a=1&b=2";
        QTest::newRow("byte order mark, spaces in the content")
            << QByteArray("\xEF\xBB\xBF<meta name=\"bmstable\" content=\" h.json \">") << "h.json";
    }
    void pageNamesItsHeader()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, header);
        const TableDocument document = readTableDocument(page);
        QCOMPARE(document.error, TableError::None);
        QCOMPARE(document.kind, DocumentKind::Page);
        QCOMPARE(document.headerAddress, header);
    }

    // The error tells how far the reading got. Bytes that do not begin as JSON, empty ones
    // included, are taken for a page and fail for want of the meta. Those beginning with { or [
    // are judged as JSON first, then by shape: an object needs data_url, an array needs entries.
    void documentsThatAreNoTable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TableError>("error");
        QTest::newRow("page without the meta")
            << QByteArray("<html><meta name=\"description\" content=\"x\"></html>")
            << TableError::NoTableInPage;
        QTest::newRow("empty") << QByteArray() << TableError::NoTableInPage;
        QTest::newRow("cut JSON") << QByteArray("{\"name\": \"x\", ") << TableError::NotJson;
        QTest::newRow("object without data_url")
            << QByteArray("{\"name\": \"x\"}") << TableError::NotAHeader;
        // Valid JSON, but no element is an object, which makes the whole document an error. In
        // entryFields a single odd element among real entries is merely dropped.
        QTest::newRow("array of numbers") << QByteArray("[1, 2, 3]") << TableError::NotEntries;
    }
    void documentsThatAreNoTable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TableError, error);
        QCOMPARE(readTableDocument(bytes).error, error);
    }

    void headerFields()
    {
        const TableDocument document = readTableDocument(
            "\xEF\xBB\xBF {\"name\": \" Invented &amp; Table \", \"symbol\": \"\xE2\x98\x85\", "
            "\"data_url\": \"../data/body.json\", \"level_order\": [0, 1, \"2\", 10, \"X\"]}");
        QCOMPARE(document.error, TableError::None);
        QCOMPARE(document.kind, DocumentKind::Header);
        QCOMPARE(document.header.name, QStringLiteral("Invented & Table"));
        QCOMPARE(document.header.symbol, QStringLiteral("★"));
        QCOMPARE(document.header.dataAddress, QStringLiteral("../data/body.json"));
        // Numbers and strings in level_order both end up as text, in the order given: 0 becomes
        // "0" and "X" stays. Entry levels get the same form, so the two can be compared as
        // strings.
        QCOMPARE(document.header.levelOrder, QStringList({"0", "1", "2", "10", "X"}));
    }

    void entryFields()
    {
        const TableDocument document = readTableDocument(withQuotes(
            "["
            "{'level': 3, 'md5': '0123456789ABCDEF0123456789abcdef', 'title': ' Rain &amp; Snow ',"
            "'artist': 'Ｍａｋｅｒ &lt;feat. B&gt;', 'url': 'https://example.invalid/a',"
            "'url_diff': 'https://example.invalid/b', 'comment': 'ignored'},"
            "{'level': 'sl2', 'md5': 'null', 'title': 'Only Title'},"
            "{'level': '1', 'md5': '', 'sha256': "
            "'ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789',"
            "'title': 'Hash', 'artist': ''},"
            "{'level': '1', 'title': 'No md5', 'artist': 'a', 'md5': '12345'},"
            "'not an entry'"
            "]"));
        QCOMPARE(document.error, TableError::None);
        QCOMPARE(document.kind, DocumentKind::Data);
        // The array has five elements. The last is a bare string and is left out without an error,
        // so the four objects keep the indexes 0 to 3.
        QCOMPARE(document.entries.size(), std::size_t(4));
        const TableEntry& first = document.entries[0];
        QCOMPARE(first.level, QStringLiteral("3"));
        QCOMPARE(first.md5, QStringLiteral("0123456789abcdef0123456789abcdef"));
        QCOMPARE(first.title, QStringLiteral("Rain & Snow"));
        QCOMPARE(first.artist, QStringLiteral("Ｍａｋｅｒ <feat. B>"));
        QCOMPARE(first.url, QStringLiteral("https://example.invalid/a"));
        QCOMPARE(first.urlDiff, QStringLiteral("https://example.invalid/b"));
        // The string 'null' is not 32 hex digits, so it counts as no md5. Kept as a hash, it could
        // make unrelated entries look like the same chart when the table is assembled.
        QCOMPARE(document.entries[1].md5, QString());
        QCOMPARE(document.entries[1].artist, QString());
        QCOMPARE(document.entries[2].md5, QString());
        QCOMPARE(
            document.entries[2].sha256,
            QStringLiteral("abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789"));
        QCOMPARE(document.entries[3].md5, QString()); // too short to be one
    }

    // Duplicates are removed before levels are collected. "A again" at level 1 is dropped, so
    // level 1 first shows up with E, after D at level 0, and the first row therefore ends in 0, 1.
    void levelsAndDuplicates_data()
    {
        QTest::addColumn<QStringList>("levelOrder");
        QTest::addColumn<QStringList>("levels");
        // Entries appear at levels 10, 2, X, 1, 2, 0.
        QTest::newRow("no level_order: first appearance")
            << QStringList() << QStringList({"10", "2", "X", "0", "1"}); // A again is A
        // X and 1 come from the header. The remaining 10, 2 and 0 are sorted by value as 0, 2, 10,
        // where a plain text sort would give 0, 10, 2.
        QTest::newRow("listed first, the rest in natural order")
            << QStringList({"X", "1"}) << QStringList({"X", "1", "0", "2", "10"});
        QTest::newRow("a listed level without entries stays")
            << QStringList({"11", "10", "2", "X", "1", "0"})
            << QStringList({"11", "10", "2", "X", "1", "0"});
    }
    void levelsAndDuplicates()
    {
        QFETCH(QStringList, levelOrder);
        QFETCH(QStringList, levels);
        const auto entry = [](const char* level, const char* title, const char* md5) {
            TableEntry e;
            e.level = QString::fromUtf8(level);
            e.title = QString::fromUtf8(title);
            e.md5 = QString::fromUtf8(md5);
            return e;
        };
        const QString a(32, u'a');
        const QString b(32, u'b');
        // Two rules decide what is a duplicate. Equal md5 values match even across levels and
        // titles, as with A and A again. Without an md5 the level, title and artist must agree:
        // the second C at X is dropped, while C at 2 stays. Eight entries thus become six, in
        // their old order.
        std::vector<TableEntry> entries{
            entry("10", "A", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"),
            entry("2", "B", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"),
            entry("X", "C", ""),
            entry("1", "A again", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), // the same chart
            entry("2", "C", ""),
            entry("X", "C", ""), // the same level, title and artist
            entry("0", "D", ""),
            entry("1", "E", ""),
        };
        TableHeader header;
        header.levelOrder = levelOrder;
        const DifficultyTable table = assembleTable(header, entries);
        QCOMPARE(table.levels, levels);
        QStringList titles;
        for (const TableEntry& e : table.entries)
            titles << e.title;
        QCOMPARE(titles, QStringList({"A", "B", "C", "C", "D", "E"}));
        QCOMPARE(table.entriesOfLevel(QStringLiteral("X")).size(), std::size_t(1));
    }

    void naturalOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        // A run of digits is compared as a number. Character by character, 10 would come before 2
        // and sl10 before sl9.
        QTest::newRow("numbers by value") << "2"
                                          << "10" << -1;
        QTest::newRow("after a prefix") << "sl9"
                                        << "sl10" << -1;
        QTest::newRow("leading zeros") << "007"
                                       << "7" << -1; // equal values: the text decides
        QTest::newRow("text") << "b"
                              << "a" << 1;
        QTest::newRow("equal") << "?"
                               << "?" << 0;
    }
    void naturalOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int c = compareNaturally(a, b);
        QCOMPARE((c > 0) - (c < 0), sign);
    }

    void entities_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("named") << "A &amp; B &lt;&gt; &quot;q&quot; &apos;"
                               << "A & B <> \"q\" '";
        QTest::newRow("numeric") << "&#39;&#x41;&#X3042;"
                                 << "'Aあ";
        QTest::newRow("unknown stays") << "&copy; &unknown; & alone"
                                       << "&copy; &unknown; & alone";
        QTest::newRow("not a character") << "&#xD800;&#0;"
                                         << "&#xD800;&#0;";
        // The text between & and ; has a greatest length. #000000065 has 10 characters and decodes
        // to A, character 65; #0000000065 has 11 and stays as written, though the number is the
        // same.
        QTest::newRow("a name one longer than any") << "&#000000065;&#0000000065;"
                                                    << "A&#0000000065;";
        QTest::newRow("cut at the end") << "a &amp"
                                        << "a &amp";
        // A hostile table's title: each '&' looked for its ';' to the end of
        // the text, hours for a few megabytes.
        const QString ampersands(4 * 1024 * 1024, u'&');
        // Over four million & pass unchanged and just the last one, which begins &lt;, is decoded.
        // No time is measured: the row ends soon only if the search for a ; gives up after a few
        // characters.
        QTest::newRow("megabytes of '&' and no ';'") << ampersands + "&lt;" << ampersands + "<";
    }
    void entities()
    {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        QCOMPARE(decodeHtmlEntities(text), decoded);
    }

    void documentsInTheirEncodings_data()
    {
        // The four backslashes of the artist are two in the JSON, which stand for one in the
        // value: 表\ア.
        const QString text = QStringLiteral(
            "[{\"level\": \"12\", \"title\": \"ｻｸﾗ 桜ソング\", \"artist\": \"表\\\\ア\"}]");
        const QString japanese =
            QString(text).replace(u'ｻ', u'サ').replace(u'ｸ', u'ク').replace(u'ﾗ', u'ラ');
        // Encodes without a byte order mark; rows that need one put it in front by hand. What
        // encode returns still refers to the encoder, so it is turned into a QByteArray before the
        // encoder goes out of scope.
        const auto utf16 = [](const QString& t, QStringConverter::Encoding encoding) {
            QStringEncoder encoder(encoding);
            return QByteArray(encoder.encode(t));
        };
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        const QString title = QStringLiteral("ｻｸﾗ 桜ソング");
        const QString artist = QStringLiteral("表\\ア");
        QTest::newRow("UTF-8") << text.toUtf8() << QByteArray() << title << artist;
        // Nearly any bytes can be read as ISO-8859-1, so following that name would give wrong
        // characters instead of an error. Bytes that are UTF-8 win over it.
        QTest::newRow("UTF-8, ISO-8859-1 named")
            << text.toUtf8() << QByteArray("ISO-8859-1") << title << artist;
        // Read a megabyte at a time: characters cut by the pieces still count.
        QTest::newRow("UTF-8 of megabytes")
            << QString(text)
                   .replace(u'}', QStringLiteral(", \"x\": \"%1\"}").arg(QString(400000, u'あ')))
                   .toUtf8()
            << QByteArray() << title << artist;
        QTest::newRow("UTF-16LE with its mark")
            << "\xFF\xFE" + utf16(text, QStringConverter::Utf16LE) << QByteArray() << title
            << artist;
        QTest::newRow("UTF-16BE with its mark")
            << "\xFE\xFF" + utf16(text, QStringConverter::Utf16BE) << QByteArray() << title
            << artist;
        // Without a mark, the zero bytes show the order: [ is 5B 00 here and 00 5B in UTF-16BE.
        QTest::newRow("UTF-16LE without")
            << utf16(text, QStringConverter::Utf16LE) << QByteArray() << title << artist;
        QTest::newRow("UTF-16BE without, spaces first")
            << utf16(" \r\n" + text, QStringConverter::Utf16BE) << QByteArray() << title << artist;
        // ソ and 表 end in the byte of '\\': read as UTF-8 they broke the JSON.
        QTest::newRow("Shift_JIS, unnamed")
            << cp932::encode(text) << QByteArray() << title << artist;
        // One stray byte among a UTF-8 title's characters: read as Shift_JIS,
        // every Japanese title of the table was garbled.
        QTest::newRow("UTF-8 with a stray byte")
            << QByteArray(text.toUtf8()).replace("桜", "桜\xFF") << QByteArray()
            << QStringLiteral("ｻｸﾗ 桜\uFFFDソング") << artist;
        // Two characters are replaced by a byte that cannot begin a UTF-8 character, and each
        // gives one U+FFFD. The named charset keeps the reading at UTF-8 although the bytes are
        // not valid in it.
        QTest::newRow("UTF-8 named, a stray byte in each title")
            << QByteArray(text.toUtf8()).replace("ｻ", "\x80").replace("桜", "\x80")
            << QByteArray("UTF-8") << QStringLiteral("\uFFFDｸﾗ \uFFFDソング") << artist;
        QTest::newRow("Shift_JIS, named")
            << cp932::encode(text) << QByteArray("Shift_JIS") << title << artist;
        // What a server names when it was told nothing (Apache's default
        // charset, the old default of text/*): Shift_JIS read as Latin-1
        // garbled every title, and 表's '\\' then broke the JSON.
        QTest::newRow("Shift_JIS, ISO-8859-1 named")
            << cp932::encode(text) << QByteArray("ISO-8859-1") << title << artist;
        QTest::newRow("Shift_JIS, US-ASCII named")
            << cp932::encode(text) << QByteArray("us-ascii") << title << artist;
        QTest::newRow("UTF-8 with a stray byte, latin1 named")
            << QByteArray(text.toUtf8()).replace("桜", "桜\xFF") << QByteArray("latin1")
            << QStringLiteral("ｻｸﾗ 桜\uFFFDソング") << artist;
        // Not every build of Qt has this codec. Where it is missing the row is absent instead of
        // failing.
        if (QStringEncoder("EUC-JP").isValid()) {
            QStringEncoder euc("EUC-JP");
            QTest::newRow("EUC-JP, named")
                << QByteArray(euc.encode(japanese)) << QByteArray("euc-jp")
                << QStringLiteral("サクラ 桜ソング") << artist;
        }
    }
    void documentsInTheirEncodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, charset);
        QFETCH(QString, title);
        QFETCH(QString, artist);
        const TableDocument document = readTableDocument(bytes, charset);
        QCOMPARE(document.error, TableError::None);
        QCOMPARE(document.kind, DocumentKind::Data);
        // Checked before entries[0] is used: a failed comparison leaves the slot, so an empty
        // vector is not indexed.
        QCOMPARE(document.entries.size(), std::size_t(1));
        QCOMPARE(document.entries[0].title, title);
        QCOMPARE(document.entries[0].artist, artist);
        QCOMPARE(document.entries[0].level, QStringLiteral("12"));
    }

    void contentTypeCharsets_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("charset");
        QTest::newRow("none") << QByteArray("application/json") << QByteArray();
        QTest::newRow("plain") << QByteArray("text/html; charset=Shift_JIS")
                               << QByteArray("Shift_JIS");
        QTest::newRow("quoted, other case, after another")
            << QByteArray("text/html;format=x; CharSet=\"EUC-JP\" ") << QByteArray("EUC-JP");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void contentTypeCharsets()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, charset);
        QCOMPARE(contentTypeCharset(contentType), charset);
    }

    void chartRemapping_data()
    {
        QTest::addColumn<QString>("remapping");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("path");
        QTest::newRow("backslashes, other case") << "D:\\BMS=/srv/bms"
                                                 << "d:\\bms\\song\\a.bms"
                                                 << "/srv/bms/song/a.bms";
        QTest::newRow("prefix with its separator") << "D:/BMS/=/srv/bms/"
                                                   << "D:\\BMS\\a.bms"
                                                   << "/srv/bms/a.bms";
        // D:\BMSX begins with the letters of D:\BMS, but a prefix has to end at a folder boundary.
        // A location that matches nothing comes back untouched, its backslashes included.
        QTest::newRow("a longer folder name is not the prefix") << "D:\\BMS=/srv/bms"
                                                                << "D:\\BMSX\\a.bms"
                                                                << "D:\\BMSX\\a.bms";
        QTest::newRow("not under the prefix") << "D:\\BMS=/srv/bms"
                                              << "E:\\a.bms"
                                              << "E:\\a.bms";
    }
    void chartRemapping()
    {
        QFETCH(QString, remapping);
        QFETCH(QString, location);
        QFETCH(QString, path);
        ChartLocations charts;
        // The parsed remapping is dereferenced unchecked, so a row has to hold a valid one. The
        // refused forms, an empty side or no =, are tried below.
        charts.add(*ChartLocations::parseRemapping(remapping));
        QCOMPARE(charts.chartPath(location), path);
        QVERIFY(!ChartLocations::parseRemapping(QStringLiteral("=x")));
        QVERIFY(!ChartLocations::parseRemapping(QStringLiteral("x=")));
        QVERIFY(!ChartLocations::parseRemapping(QStringLiteral("x")));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTableDocument)
#include "tst_table_document.moc"
