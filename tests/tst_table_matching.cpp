/*
 * Checks how the entries of a difficulty table are matched to the rows of a song list, first by
 * title and artist, then by digests of the chart files. JSON text is read into entries, assembled
 * into a table and given to matchTable together with a list built from encoded records and a
 * reader that returns a file's digests. Two small chart files, written once before the tests, give
 * the reader real contents to hash. Further tests watch which files are read, cancel in the middle
 * of reading, and turn the matches into level counts and CSV.
 */
#include "songdata/tables/chart_digest.h"
#include "songdata/tables/missing_entries.h"
#include "songdata/tables/table_document.h"
#include "songdata/tables/table_matching.h"
#include "tests/record_fixture.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>

// Lets QtTest keep an EntryStatus in a data column and fetch it again. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(EntryStatus)

namespace {

// JSON written with ' for ", to keep the fixtures readable.
QByteArray withQuotes(QByteArray json)
{
    // Every apostrophe is turned into a quote, so a fixture's text cannot contain a real one.
    return json.replace('\'', '"');
}

QString md5Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

RawRecord chart(const QByteArray& title, const QByteArray& artist, const QByteArray& location)
{
    // Only title, artist and location vary. The other fields are the same in each record, so they
    // cannot be what tells two rows apart.
    RawRecord r;
    r.title(title).artist(artist).genre("genre").location(location).flags(0).level(1).bpm(150);
    return r;
}

SongList listOf(const QList<RawRecord>& records)
{
    // Rows are numbered in the order of the records, and the expected row numbers in the tests
    // rely on that.
    SongList list;
    for (const RawRecord& r : records)
        list.appendEncoded(r.bytes.constData());
    return list;
}

} // namespace

// Which rows hold a table's charts: the texts as the find bar compares
// them and as a record field holds them, then the chart files.
class TestTableMatching : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Two charts of one song, and where they are.
    const QByteArray m_chartA = "#TITLE Song\n#PLAYLEVEL 3\n";
    // Differs from the first chart only in its level line, so the titles tie while the digests do
    // not.
    const QByteArray m_chartB = "#TITLE Song\n#PLAYLEVEL 9\n";
    // Kept as local 8-bit bytes because a record's location is bytes; they are turned back into a
    // QString where a path is needed.
    QByteArray m_pathA;
    QByteArray m_pathB;

    // Captures nothing, so the returned function depends on no state of the test object and can be
    // called from several threads at once.
    ChartReader reader() const
    {
        return [](const QString& location, bool withSha256) {
            return readChartDigest(location, withSha256);
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without a valid folder the chart files could not be written, and the cases settled by
        // digest would fail for the wrong reason.
        QVERIFY(m_dir.isValid());
        m_pathA = m_dir.filePath(QStringLiteral("a.bms")).toLocal8Bit();
        m_pathB = m_dir.filePath(QStringLiteral("b.bms")).toLocal8Bit();
        QVERIFY(writeFile(QString::fromLocal8Bit(m_pathA), m_chartA));
        QVERIFY(writeFile(QString::fromLocal8Bit(m_pathB), m_chartB));
    }

    // Each row gives one entry, the library it is looked up in, and the expected status and row
    // numbers. The row numbers are compared as a list, so they must be in ascending order; a
    // missing entry has none.
    void oneEntry_data()
    {
        QTest::addColumn<QByteArray>("entry");      // one entry's JSON
        QTest::addColumn<QList<RawRecord>>("rows"); // the library
        QTest::addColumn<EntryStatus>("status");
        QTest::addColumn<QList<int>>("matched");
        const QByteArray artist30(30, 'n');
        const QByteArray title49(49, 'T');
        const QString md5A = md5Of(m_chartA);
        const QString md5B = md5Of(m_chartB);
        // A location where no chart can be read, so rows that use it are decided by their texts
        // alone.
        const QByteArray noFile = "D:\\BMS\\nowhere\\x.bms";

        // Row 0 has the same artist, so the title has to rule it out.
        QTest::newRow("exact") << withQuotes("{'title': 'Spring Rain', 'artist': 'Maker'}")
                               << QList<RawRecord>{chart("Other", "Maker", noFile),
                                                   chart("Spring Rain", "Maker", noFile)}
                               << EntryStatus::Found << QList<int>{1};
        // HTML entities in the table are decoded before comparing: "Rock &amp; Roll" has to equal
        // the plain "Rock & Roll" in the record.
        QTest::newRow("entities") << withQuotes("{'title': 'Rock &amp; Roll', 'artist': "
                                                "'A &lt;B&gt;'}")
                                  << QList<RawRecord>{chart("Rock & Roll", "A <B>", noFile)}
                                  << EntryStatus::Found << QList<int>{0};
        // Both sides are trimmed, and the full-width space after the record's artist counts as a
        // space too.
        QTest::newRow("spaces at the ends")
            << withQuotes("{'title': '  Spring Rain ', 'artist': 'Maker  '}")
            << QList<RawRecord>{chart(" Spring Rain", sjis(QStringLiteral("Maker　")), noFile)}
            << EntryStatus::Found << QList<int>{0};
        // Full-width and ordinary Latin letters, upper and lower case, and hiragana and half-width
        // katakana all have to compare as equal.
        QTest::newRow("width, case and kana")
            << withQuotes("{'title': 'ＳＰＲＩＮＧ さくら', 'artist': 'maker'}")
            << QList<RawRecord>{chart(sjis(QStringLiteral("spring ｻｸﾗ")), "MAKER", noFile)}
            << EntryStatus::Found << QList<int>{0};
        // The entry's artist is 42 bytes long, but the record holds just its first 30. The match
        // must accept that cut form.
        QTest::newRow("an artist longer than the field")
            << withQuotes("{'title': 'Long', 'artist': '" + artist30 + " and friends'}")
            << QList<RawRecord>{chart("Long", artist30, noFile)} << EntryStatus::Found
            << QList<int>{0};
        // In Shift-JIS the character after the 49 letters takes two bytes, the first of them 0x82.
        // A cut at 50 bytes leaves that lone byte, as in row 0. Row 1 lacks it and must not match,
        // so the cut is compared by bytes and not by whole characters.
        QTest::newRow("a title cut inside a double-byte character")
            << withQuotes("{'title': '" + title49 + "あい', 'artist': 'Maker'}")
            << QList<RawRecord>{chart(title49 + "\x82", "Maker", noFile),
                                chart(title49, "Maker", noFile)}
            << EntryStatus::Found << QList<int>{0};
        // The title agrees, but a given artist that differs rules the row out.
        QTest::newRow("another artist") << withQuotes("{'title': 'Spring Rain', 'artist': 'X'}")
                                        << QList<RawRecord>{chart("Spring Rain", "Maker", noFile)}
                                        << EntryStatus::Missing << QList<int>{};
        // The title is compared as a whole: "Spring" is only the start of "Spring Rain" and does
        // not match.
        QTest::newRow("no such title") << withQuotes("{'title': 'Spring', 'artist': 'Maker'}")
                                       << QList<RawRecord>{chart("Spring Rain", "Maker", noFile)}
                                       << EntryStatus::Missing << QList<int>{};
        // With an empty artist nothing confirms the row, so it is listed but not counted as found,
        // even though it is the sole candidate.
        QTest::newRow("a title alone is only a candidate")
            << withQuotes("{'title': 'Spring Rain', 'artist': ''}")
            << QList<RawRecord>{chart("Spring Rain", "Maker", noFile)} << EntryStatus::Ambiguous
            << QList<int>{0};
        // The entry has no artist here either, but the digest of the row's file equals its md5,
        // and that raises the candidate to found.
        QTest::newRow("a title alone confirmed by its chart")
            << withQuotes("{'title': 'Song', 'md5': '" + md5A.toLatin1() + "'}")
            << QList<RawRecord>{chart("Song", "Maker", m_pathA)} << EntryStatus::Found
            << QList<int>{0};
        // The texts fit both rows. Hashing the files leaves row 1, whose contents give the entry's
        // md5.
        QTest::newRow("two charts of one song settled by their files")
            << withQuotes("{'title': 'Song', 'artist': 'Maker', 'md5': '" + md5B.toLatin1() + "'}")
            << QList<RawRecord>{chart("Song", "Maker", m_pathA), chart("Song", "Maker", m_pathB)}
            << EntryStatus::Found << QList<int>{1};
        // The md5 is the text "null", which must not be taken for a digest: neither file could
        // equal it, and the entry would end as missing. The SHA-256 then picks row 0.
        QTest::newRow("settled by SHA-256")
            << withQuotes("{'title': 'Song', 'artist': 'Maker', 'md5': 'null', 'sha256': '" +
                          sha256Of(m_chartA).toLatin1() + "'}")
            << QList<RawRecord>{chart("Song", "Maker", m_pathA), chart("Song", "Maker", m_pathB)}
            << EntryStatus::Found << QList<int>{0};
        // An md5 is given, but neither file can be read, so both rows stay. The added "2" keeps
        // the locations apart; equal ones would count as one chart.
        QTest::newRow("two charts not settled without their files")
            << withQuotes("{'title': 'Song', 'artist': 'Maker', 'md5': '" + md5B.toLatin1() + "'}")
            << QList<RawRecord>{chart("Song", "Maker", noFile),
                                chart("Song", "Maker", noFile + "2")}
            << EntryStatus::Ambiguous << QList<int>{0, 1};
        // Both files could be read here, but the entry gives no digest to compare them with.
        QTest::newRow("two charts, no md5 to settle them")
            << withQuotes("{'title': 'Song', 'artist': 'Maker'}")
            << QList<RawRecord>{chart("Song", "Maker", m_pathA), chart("Song", "Maker", m_pathB)}
            << EntryStatus::Ambiguous << QList<int>{0, 1};
        // The texts fit, but the file can be read and its md5 differs. That is proof against the
        // row, unlike a file that cannot be read, so the entry is missing and not ambiguous.
        QTest::newRow("the one candidate is another chart")
            << withQuotes("{'title': 'Song', 'artist': 'Maker', 'md5': '" + md5B.toLatin1() + "'}")
            << QList<RawRecord>{chart("Song", "Maker", m_pathA)} << EntryStatus::Missing
            << QList<int>{};
        // Rows 0 and 2 share a location, so there is no choice to make: the entry is found and
        // both rows are reported.
        QTest::newRow("rows at one location are one chart")
            << withQuotes("{'title': 'Song', 'artist': 'Maker'}")
            << QList<RawRecord>{chart("Song", "Maker", noFile), chart("Other", "Maker", noFile),
                                chart("Song", "Maker", noFile)}
            << EntryStatus::Found << QList<int>{0, 2};
    }
    void oneEntry()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QList<RawRecord>, rows);
        QFETCH(EntryStatus, status);
        QFETCH(QList<int>, matched);
        // The reader expects an array of entries, so the single one is put in brackets.
        TableDocument data = readTableDocument("[" + entry + "]");
        QCOMPARE(data.error, TableError::None);
        const DifficultyTable table = assembleTable({}, data.entries);
        const SongList list = listOf(rows);
        const std::vector<EntryMatch> matches = matchTable(table, list, reader());
        QCOMPARE(matches.size(), std::size_t(1));
        QCOMPARE(matches[0].status, status);
        // The matched rows are unsigned 32-bit numbers; they are converted to compare them with
        // the column's QList<int>.
        QList<int> got;
        for (const std::uint32_t row : matches[0].rows)
            got << int(row);
        QCOMPARE(got, matched);
    }

    // Only the candidates' charts are read, each location once.
    void readsOnlyCandidates()
    {
        // Both entries have the same texts and therefore the same candidates, rows 0 and 2.
        // Reading once for each entry would log four reads where two are expected.
        const DifficultyTable table = assembleTable(
            {}, readTableDocument(withQuotes("[{'title': 'Song', 'artist': 'Maker', 'md5': '" +
                                             md5Of(m_chartB).toLatin1() +
                                             "'}, {'title': 'Song', 'artist': 'Maker', 'md5': "
                                             "'00000000000000000000000000000000'}]"))
                    .entries);
        const SongList list =
            listOf({chart("Song", "Maker", m_pathA), chart("Other", "Maker", "other.bms"),
                    chart("Song", "Maker", m_pathB)});
        // The reader is called from the parallel scan's threads.
        QStringList read;
        // Guards the list of reads alone. It is released before the file is read, so the threads
        // do not wait for each other's hashing.
        std::mutex readLock;
        const auto matches = matchTable(table, list, [&](const QString& location, bool sha) {
            {
                const std::lock_guard<std::mutex> held(readLock);
                read << location + (sha ? QStringLiteral(" +sha256") : QString());
            }
            return readChartDigest(location, sha);
        });
        // The threads may finish in any order, so the log is sorted before it is compared. Neither
        // path may carry the SHA-256 mark, because no entry gives such a digest.
        read.sort();
        QCOMPARE(read,
                 QStringList({QString::fromLocal8Bit(m_pathA), QString::fromLocal8Bit(m_pathB)}));
        QCOMPARE(matches[0].status, EntryStatus::Found);
        QCOMPARE(matches[1].status, EntryStatus::Missing);
    }

    // A list far longer than one slice of the parallel scan: every match,
    // in row order, wherever the slices end.
    void acrossSlices()
    {
        SongList list;
        const RawRecord other = chart("Filler", "Nobody", "x");
        const RawRecord wanted = chart("Needle", "Maker", "needle.bms");
        std::vector<std::uint32_t> expected;
        for (std::uint32_t row = 0; row < 200000; ++row) {
            // Hits are the first row, the last row and the last row of each block of 32768 (32767,
            // 65535 and so on up to 196607), eight in all. A scan that drops or repeats a row at a
            // block's edge changes the result.
            const bool hit = row % 32768 == 32767 || row == 0 || row == 199999;
            list.appendEncoded((hit ? wanted : other).bytes.constData());
            if (hit)
                expected.push_back(row);
        }
        TableEntry entry;
        entry.title = QStringLiteral("Needle");
        entry.artist = QStringLiteral("Maker");
        const DifficultyTable table = assembleTable({}, {entry});
        // An empty reader is enough, as the entry has no digest to check.
        const auto matches = matchTable(table, list, {});
        QCOMPARE(matches[0].status, EntryStatus::Found); // one location
        QCOMPARE(matches[0].rows, expected);
    }

    // Cancelling while the charts are read stops there: no answer is
    // settled for a window that is closing.
    void cancelledWhileReading()
    {
        const DifficultyTable table = assembleTable(
            {}, readTableDocument(withQuotes("[{'title': 'Song', 'artist': 'Maker', 'md5': '" +
                                             md5Of(m_chartA).toLatin1() + "'}]"))
                    .entries);
        const SongList list = listOf({chart("Song", "Maker", m_pathA)});
        // The text search is run apart from the settling, so that the flag can change exactly
        // while a chart is being read.
        const std::vector<EntryCandidates> candidates = findTextCandidates(table, list);
        std::atomic<bool> cancel{false};
        const auto matches = settleByCharts(
            table, candidates,
            [&cancel](const QString& location, bool sha) {
                // The digest returned after this is valid and would settle the entry, so an empty
                // result can only come from the flag.
                cancel.store(true); // the window closes meanwhile
                return readChartDigest(location, sha);
            },
            &cancel);
        QVERIFY(matches.empty());
        // The same candidates with a flag that stays false give a match, which shows that they
        // were fit to be settled.
        std::atomic<bool> notCancelled{false};
        QCOMPARE(settleByCharts(table, candidates, reader(), &notCancelled)[0].status,
                 EntryStatus::Found);
    }

    void levelCountsAndMissingCsv()
    {
        TableHeader header;
        header.levelOrder = {QStringLiteral("1"), QStringLiteral("2")};
        // Level 1 has one entry in the list and one that is not. In level 2, "Twice" has no artist
        // and fits two rows, so it is ambiguous, and "Lost" fits none. The escaped apostrophes
        // become escaped quotes in the JSON.
        const DifficultyTable table = assembleTable(
            header, readTableDocument(
                        withQuotes("[{'level': 1, 'title': 'Song', 'artist': 'Maker'},"
                                   "{'level': 1, 'title': 'Gone, \\'quoted\\'', 'artist': 'A', "
                                   "'md5': '0123456789abcdef0123456789abcdef', 'url': 'u', "
                                   "'url_diff': 'd'},"
                                   "{'level': 2, 'title': 'Twice', 'artist': ''},"
                                   "{'level': 2, 'title': 'Lost', 'artist': 'B'}]"))
                        .entries);
        const SongList list =
            listOf({chart("Song", "Maker", "s.bms"), chart("Twice", "x", "t1.bms"),
                    chart("Twice", "y", "t2.bms")});
        const auto matches = matchTable(table, list, {});
        const auto counts = countByLevel(table, matches);
        QCOMPARE(counts.size(), std::size_t(2));
        QCOMPARE(counts[0].level, QStringLiteral("1"));
        QCOMPARE((QList<int>{counts[0].entries, counts[0].found, counts[0].ambiguous,
                             counts[0].missing}),
                 (QList<int>{2, 1, 0, 1}));
        QCOMPARE((QList<int>{counts[1].entries, counts[1].found, counts[1].ambiguous,
                             counts[1].missing}),
                 (QList<int>{2, 0, 1, 1}));
        // An empty level list means every level. The ambiguous "Twice" is not listed, and a field
        // with a comma or quotes is quoted, with its inner quotes doubled.
        QCOMPARE(missingEntriesCsv(table, matches, {}),
                 QByteArray("level,title,artist,md5,url,url_diff\r\n"
                            "1,\"Gone, \"\"quoted\"\"\",A,0123456789abcdef0123456789abcdef,u,d\r\n"
                            "2,Lost,B,,,\r\n"));
        QCOMPARE(missingEntriesCsv(table, matches, {QStringLiteral("2")}),
                 QByteArray("level,title,artist,md5,url,url_diff\r\n2,Lost,B,,,\r\n"));
    }

    void chartFilesThatAreNone()
    {
        QVERIFY(!readChartDigest(m_dir.path())); // a folder
        QVERIFY(!readChartDigest(m_dir.filePath(QStringLiteral("none.bms"))));
        QVERIFY(!readChartDigest(QString()));
#ifdef Q_OS_UNIX
        // Opening a named pipe for reading normally blocks until something opens it for writing,
        // so a reader that did not check would hang here.
        const QString fifo = m_dir.filePath(QStringLiteral("fifo.bms"));
        QVERIFY(QProcess::execute(QStringLiteral("mkfifo"), {fifo}) == 0);
        QVERIFY(!readChartDigest(fifo)); // and does not wait for a writer
#endif
        // With the second argument left out, both digests are filled in.
        const auto digest = readChartDigest(QString::fromLocal8Bit(m_pathA));
        QVERIFY(digest);
        QCOMPARE(digest->md5, md5Of(m_chartA));
        QCOMPARE(digest->sha256, sha256Of(m_chartA));
    }
};

QTEST_GUILESS_MAIN(TestTableMatching)
#include "tst_table_matching.moc"
