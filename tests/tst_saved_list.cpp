#include "songdata/files/jukebox_export.h"
#include "songdata/files/listed_rows.h"
#include "songdata/files/saved_list.h"
#include "songdata/parallel/parallel_for.h"
#include "tests/record_fixture.h"

#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

SongList listOf(std::initializer_list<RawRecord> records)
{
    SongList list;
    for (const RawRecord& r : records)
        list.appendEncoded(r.bytes.constData());
    return list;
}

QByteArray exported(const SongList& list, std::size_t row)
{
    const RecordBytes bytes = list.encodedRow(row);
    return QByteArray(bytes.data(), int(bytes.size()));
}

// Records whose export differs from their bytes, and one whose does not.
RawRecord sloppy()
{
    return song(QStringLiteral("tempo")).bpm(150.4f);
}
RawRecord padded()
{
    return song(QStringLiteral("padded"))
        .artist("   artist")
        .genre(" genre")
        .location("  songs\\b.bms");
}
RawRecord nec()
{
    return song(QString()).title("\x87\x90").bpm(-7.25f);
}
RawRecord plain()
{
    return song(QStringLiteral("plain"));
}
SongList spellingRows()
{
    return listOf({sloppy(), padded(), nec(), plain()});
}

// The parallel steps run at the worker count set here while it lives; the
// machine's count is asked again when it goes, a failed check included.
struct ChosenWorkers
{
    ChosenWorkers()
    {
        setWorkerCountForTesting([] { return count; });
    }
    ~ChosenWorkers() { setWorkerCountForTesting(nullptr); }
    ChosenWorkers(const ChosenWorkers&) = delete;
    ChosenWorkers& operator=(const ChosenWorkers&) = delete;
    static inline std::size_t count = 1;
};

std::vector<std::uint32_t> rowsOf(QList<int> rows)
{
    return std::vector<std::uint32_t>(rows.begin(), rows.end());
}

} // namespace

class TestSavedList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString written(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("list.zjl"));
        if (!writeFile(path, bytes))
            qFatal("cannot write the list");
        return path;
    }

    // Reads bytes as a saved list and matches it against list.
    ListedRows listed(const SongList& list, const QByteArray& bytes)
    {
        SavedList saved;
        const FileResult read = readSavedList(written(bytes), saved);
        if (!read.ok())
            qFatal("cannot read %s", qPrintable(read.path));
        return findListedRows(list, saved);
    }

private Q_SLOTS:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("distinct");
        QTest::addColumn<int>("cutBytes");
        const QByteArray a = song(QStringLiteral("a")).bytes;
        const QByteArray b = song(QStringLiteral("b")).bytes;
        QTest::newRow("nothing marked") << QByteArray("0\r\n") << 0 << 0 << 0;
        QTest::newRow("no bytes") << QByteArray() << 0 << 0 << 0;
        QTest::newRow("three other bytes") << QByteArray("0\n\n") << 0 << 0 << 3;
        QTest::newRow("one record") << a << 1 << 1 << 0;
        QTest::newRow("a record twice") << a + b + a << 3 << 2 << 0;
        QTest::newRow("cut last record") << a + b + b.left(100) << 2 << 2 << 100;
        QTest::newRow("only a cut record") << a.left(218) << 0 << 0 << 218;
        QTest::newRow("more than one read") << QByteArray(a).repeated(2500) + b << 2501 << 2 << 0;
    }

    void reading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, records);
        QFETCH(int, distinct);
        QFETCH(int, cutBytes);
        SavedList saved;
        QVERIFY(readSavedList(written(bytes), saved).ok());
        QCOMPARE(saved.recordCount, std::size_t(records));
        QCOMPARE(saved.entries.size(), std::size_t(distinct));
        QCOMPARE(saved.cutBytes, qint64(cutBytes));
        std::size_t copies = 0;
        for (const SavedList::Entry& e : saved.entries)
            copies += e.copies;
        QCOMPARE(copies, saved.recordCount);
    }

    // A list long enough to be read in many parts and indexed in many
    // tables, its copies spread over all of them and its last record cut:
    // the same entries, in the order of their first copy, with the same
    // copies, on any number of threads.
    void readingOnAnyNumberOfThreads()
    {
        constexpr int distinct = 9000;
        std::vector<QByteArray> records;
        for (int i = 0; i < distinct; ++i)
            records.push_back(song(QStringLiteral("曲 %1").arg(i)).bytes);
        QByteArray bytes;
        std::vector<int> order; // the record each copy is, in the list's order
        for (int i = 0; i < 3 * distinct; ++i) {
            const int record = i % 7 == 0 ? (i * 31) % (i / 3 + 1) : i / 3;
            order.push_back(record);
            bytes += records[std::size_t(record)];
        }
        bytes += records[0].left(100);
        std::vector<int> firsts;
        std::vector<std::size_t> copies(distinct, 0);
        for (const int record : order) {
            if (copies[std::size_t(record)]++ == 0)
                firsts.push_back(record);
        }
        const QString path = written(bytes);

        const ChosenWorkers workers;
        for (const std::size_t count : {1, 2, 3, 15}) {
            ChosenWorkers::count = count;
            SavedList saved;
            bool same = readSavedList(path, saved).ok() && saved.recordCount == order.size() &&
                        saved.cutBytes == 100 && saved.entries.size() == firsts.size() &&
                        saved.index.size() == firsts.size();
            for (std::size_t e = 0; same && e < firsts.size(); ++e) {
                const QByteArray& record = records[std::size_t(firsts[e])];
                same = QByteArray(saved.entries[e].bytes.data(), recordLayout::size) == record &&
                       saved.entries[e].copies == copies[std::size_t(firsts[e])];
            }
            QVERIFY2(same, qPrintable(QStringLiteral("%1 workers").arg(count)));
        }
    }

    void refusesWhatIsNotAnOrdinaryFile()
    {
        SavedList saved;
        QCOMPARE(readSavedList(m_dir.filePath(QStringLiteral("missing.zjl")), saved).kind,
                 FileError::NotFound);
        QCOMPARE(readSavedList(m_dir.path(), saved).kind, FileError::IsFolder);
#ifndef Q_OS_WIN
        const QString fifo = m_dir.filePath(QStringLiteral("fifo.zjl"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(readSavedList(fifo, saved).kind, FileError::NotOrdinary);
#endif
        QCOMPARE(saved.recordCount, std::size_t(0));
    }

    void matching_data()
    {
        QTest::addColumn<QList<int>>("inList"); // rows of the database, by their export
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("notFound");
        // Rows 1 and 3 are equal records.
        QTest::newRow("empty list") << QList<int>{} << QList<int>{} << 0 << 0;
        QTest::newRow("one row") << QList<int>{2} << QList<int>{2} << 1 << 0;
        QTest::newRow("in another order") << QList<int>{4, 0, 2} << QList<int>{0, 2, 4} << 3 << 0;
        QTest::newRow("one copy marks the topmost equal row")
            << QList<int>{3} << QList<int>{1} << 1 << 0;
        QTest::newRow("two copies mark both equal rows")
            << QList<int>{1, 3} << QList<int>{1, 3} << 2 << 0;
        QTest::newRow("three copies, two equal rows")
            << QList<int>{1, 1, 1} << QList<int>{1, 3} << 2 << 1;
        QTest::newRow("a row held twice") << QList<int>{0, 0} << QList<int>{0} << 1 << 1;
        QTest::newRow("a row held three times")
            << QList<int>{2, 0, 2, 2} << QList<int>{0, 2} << 2 << 2;
    }

    void matching()
    {
        QFETCH(QList<int>, inList);
        QFETCH(QList<int>, marked);
        QFETCH(int, found);
        QFETCH(int, notFound);
        const SongList list = listOf({song(QStringLiteral("a")), song(QStringLiteral("twin")),
                                      song(QStringLiteral("b")), song(QStringLiteral("twin")),
                                      song(QStringLiteral("c"))});
        QByteArray bytes("0\r\n");
        if (!inList.isEmpty())
            bytes.clear();
        for (const int row : inList)
            bytes += exported(list, std::size_t(row));
        const ListedRows result = listed(list, bytes);
        QCOMPARE(result.rows, rowsOf(marked));
        QCOMPARE(result.found, std::size_t(found));
        QCOMPARE(result.notFound, std::size_t(notFound));
    }

    // A list cut from the database holds its records as loaded, one written
    // by the export as written (a tempo of 150.4 as 150, a padded artist
    // without its leading spaces): both are the row. Any third spelling is
    // another song, and so is a character code page 932 has two codes for,
    // spelt with the other code.
    void spellings_data()
    {
        QTest::addColumn<QList<QByteArray>>("inList");
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<int>("notFound");
        const SongList list = spellingRows();
        const auto out = [&list](std::size_t row) { return exported(list, row); };
        const QByteArray other = song(QStringLiteral("not here")).bytes;
        QTest::newRow("as loaded")
            << QList<QByteArray>{sloppy().bytes, padded().bytes, nec().bytes, plain().bytes}
            << QList<int>{0, 1, 2, 3} << 0;
        QTest::newRow("as exported")
            << QList<QByteArray>{out(3), out(2), out(1), out(0)} << QList<int>{0, 1, 2, 3} << 0;
        QTest::newRow("both spellings of one row")
            << QList<QByteArray>{sloppy().bytes, out(0)} << QList<int>{0} << 1;
        QTest::newRow("another fraction")
            << QList<QByteArray>{song(QStringLiteral("tempo")).bpm(150.7f).bytes} << QList<int>{}
            << 1;
        QTest::newRow("other leading spaces") << QList<QByteArray>{song(QStringLiteral("padded"))
                                                                       .artist("  artist")
                                                                       .genre("  genre")
                                                                       .location(" songs\\b.bms")
                                                                       .bytes}
                                              << QList<int>{} << 1;
        QTest::newRow("the other code")
            << QList<QByteArray>{song(QString()).title("\x81\xE0").bytes} << QList<int>{} << 1;
        QTest::newRow("not in it, twice")
            << QList<QByteArray>{other, padded().bytes, other} << QList<int>{1} << 2;
    }

    void spellings()
    {
        QFETCH(QList<QByteArray>, inList);
        QFETCH(QList<int>, marked);
        QFETCH(int, notFound);
        const SongList list = spellingRows();
        QCOMPARE(list.cell(2, 0), listOf({song(QString()).title("\x81\xE0")}).cell(0, 0));
        const ListedRows result = listed(list, inList.join());
        QCOMPARE(result.rows, rowsOf(marked));
        QCOMPARE(result.found, std::size_t(marked.size()));
        QCOMPARE(result.notFound, std::size_t(notFound));
    }

    void loadedBytesComeBack()
    {
        const SongList list = spellingRows();
        const std::vector<RawRecord> records{sloppy(), padded(), nec(), plain()};
        QCOMPARE(list.recordCount(), records.size());
        for (std::size_t row = 0; row < records.size(); ++row) {
            const RecordBytes bytes = list.loadedRow(row);
            QCOMPARE(QByteArray(bytes.data(), int(bytes.size())), records[row].bytes);
        }
    }

    void anExportComesBackAsItsMarks()
    {
        SongList list;
        for (int i = 0; i < 70000; ++i)
            list.appendEncoded(song(QStringLiteral("曲 %1").arg(i % 50000)).bytes.constData());
        for (const std::size_t row : {5u, 49999u, 50005u, 69999u})
            list.toggleMark(row);
        const QString path = m_dir.filePath(QStringLiteral("export.zjl"));
        QVERIFY(exportMarkedRows(list, path).ok());

        SongList reloaded = list;
        for (const std::size_t row : {5u, 49999u, 50005u, 69999u})
            reloaded.toggleMark(row);
        SavedList saved;
        QVERIFY(readSavedList(path, saved).ok());
        const ListedRows result = findListedRows(reloaded, saved);
        // Row 50005 equals row 5, and row 69999 equals row 19999, which
        // stands higher and takes the mark.
        QCOMPARE(result.rows, rowsOf({5, 19999, 49999, 50005}));
        QCOMPARE(result.found, std::size_t(4));
        QCOMPARE(result.notFound, std::size_t(0));
        markListedRows(reloaded, result);
        markListedRows(reloaded, result);
        QCOMPARE(reloaded.markedCount(), std::size_t(4));
        for (const std::uint32_t row : result.rows)
            QVERIFY(reloaded.isMarked(row));
    }

    // After a sort the rows show in another order than they are stored:
    // each copy still marks the topmost free row of its record as shown,
    // and the rows come top to bottom as shown, on any number of threads.
    void copiesMarkTheTopmostRowsAsShown()
    {
        constexpr int rows = 70000;
        constexpr int kinds = 1000;
        SongList list;
        for (int i = 0; i < rows; ++i)
            list.appendEncoded(song(QStringLiteral("曲 %1").arg(i % kinds)).bytes.constData());
        std::vector<std::uint32_t> order; // every third row from the bottom up, then the rest
        for (int i = rows - 1; i >= 0; i -= 3)
            order.push_back(std::uint32_t(i));
        for (int i = 0; i < rows; ++i) {
            if ((rows - 1 - i) % 3 != 0)
                order.push_back(std::uint32_t(i));
        }
        list.reorder(order);
        QByteArray bytes;
        std::vector<int> copies(kinds, 0);
        for (int kind = 0; kind < kinds; kind += 7) {
            copies[std::size_t(kind)] = 1 + kind % 3;
            for (int c = 0; c < copies[std::size_t(kind)]; ++c)
                bytes += exported(
                    list, std::size_t(std::find(order.begin(), order.end(), std::uint32_t(kind)) -
                                      order.begin()));
        }
        std::vector<int> left = copies;
        std::vector<std::uint32_t> expected;
        for (std::size_t row = 0; row < order.size(); ++row) {
            if (left[order[row] % kinds] > 0) {
                --left[order[row] % kinds];
                expected.push_back(std::uint32_t(row));
            }
        }
        const QString path = written(bytes);

        const ChosenWorkers workers;
        for (const std::size_t count : {1, 2, 3, 15}) {
            ChosenWorkers::count = count;
            SavedList saved;
            if (!readSavedList(path, saved).ok())
                qFatal("cannot read the list");
            const ListedRows result = findListedRows(list, saved);
            QVERIFY2(result.rows == expected && result.notFound == 0,
                     qPrintable(QStringLiteral("%1 workers").arg(count)));
        }
    }

    // Copies of records spread over a list longer than the slices and
    // batches rows are looked at in, some as loaded and some as exported:
    // each copy marks one row of its record, the topmost free one, on any
    // number of threads. Rows i and i + 1000 are equal records; odd ones
    // export a tempo other than the one they hold.
    void copiesAcrossSlicesOnAnyNumberOfThreads()
    {
        constexpr int rows = 70000;
        constexpr int kinds = 1000;
        std::vector<RawRecord> records;
        SongList list;
        for (int i = 0; i < rows; ++i) {
            records.push_back(song(QStringLiteral("曲 %1").arg(i % kinds))
                                  .bpm(i % 2 == 0 ? 150.0f : 150.4f)
                                  .location(QByteArray("songs\\") + QByteArray::number(i % kinds)));
            list.appendEncoded(records.back().bytes.constData());
        }
        QByteArray bytes;
        std::vector<int> copies(kinds, 0);
        for (int i = 3; i < rows; i += 37) {
            bytes += i % 3 == 0 ? records[std::size_t(i)].bytes : exported(list, std::size_t(i));
            ++copies[std::size_t(i % kinds)];
        }
        const QByteArray other = song(QStringLiteral("not here")).bytes;
        bytes += other + other;
        QList<int> expected;
        for (int row = 0; row < rows; ++row) {
            if (row / kinds < copies[std::size_t(row % kinds)])
                expected.push_back(row);
        }
        QVERIFY(expected.size() > 1000);

        static std::size_t workers = 1;
        setWorkerCountForTesting([] { return workers; });
        for (const std::size_t count : {1, 2, 3, 15}) {
            workers = count;
            SavedList saved;
            if (!readSavedList(written(bytes), saved).ok())
                qFatal("cannot read the list");
            const ListedRows result = findListedRows(list, saved);
            // Entries put together without the reading's index are indexed
            // again, with the same outcome.
            SavedList unindexed = saved;
            unindexed.index = RecordIndex();
            const bool same =
                result.rows == rowsOf(expected) && result.found == std::size_t(expected.size()) &&
                result.notFound == 2 && findListedRows(list, unindexed).rows == result.rows;
            if (!same)
                setWorkerCountForTesting(nullptr);
            QVERIFY2(same, qPrintable(QStringLiteral("%1 workers").arg(count)));
        }
        setWorkerCountForTesting(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestSavedList)
#include "tst_saved_list.moc"
