#include "app/csv_rows.h"
#include "songdata/compare/cell_compare.h"
#include "songdata/files/database_loader.h"
#include "songdata/list/song_filter.h"
#include "songdata/list/song_query.h"
#include "songdata/list/song_sort.h"
#include "songdata/parallel/parallel_for.h"
#include "tests/record_fixture.h"
#include "tests/refused_threads.h"
#include "tests/written_text.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <pthread.h>

// Under a process limit (ulimit -u, a container's pids.max) the system
// refuses new threads: pthread_create fails with EAGAIN and std::thread
// throws. Every step then does its parts on the calling thread.

using refusedThreads::threadsAllowed;

namespace {

std::size_t eightWorkers()
{
    return 8;
}

// Enough rows for eight parts of every step.
QByteArray manyRecords()
{
    QByteArray all;
    std::uint32_t seed = 7;
    for (int i = 0; i < 8 * 16384 + 99; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int number = int(seed >> 16) % 20000;
        all += song(QStringLiteral("Song number %1 サクラ").arg(number), number % 13,
                    float(number % 300))
                   .bytes;
    }
    return all;
}

// Sorted by column, ascending, and rows of identical cells in load order:
// checked pair by pair, without the parallel sort.
bool isStablySorted(const SongList& list, const std::vector<std::uint32_t>& order, int column)
{
    if (order.size() != list.recordCount())
        return false;
    for (std::size_t k = 1; k < order.size(); ++k) {
        const int c = compareCells(list.cell(order[k - 1], column), list.cell(order[k], column));
        if (c > 0 || (c == 0 && order[k - 1] > order[k]))
            return false;
    }
    return true;
}

} // namespace

class TestThreadStartFailure : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_database;
    QByteArray m_records;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_records = manyRecords();
        m_database = m_dir.filePath(QStringLiteral("songs.sdb"));
        QVERIFY(writeFile(m_database, m_records));
        setWorkerCountForTesting(&eightWorkers);
    }

    void cleanupTestCase()
    {
        threadsAllowed = -1;
        setWorkerCountForTesting(nullptr);
    }

    // The rows run in turn: first no thread can start at all, then one more
    // does, and the runner keeps it; the calling thread takes every part
    // that no thread takes.
    void everyStepEnds_data()
    {
        QTest::addColumn<int>("allowed");
        QTest::newRow("no thread starts") << 0;
        QTest::newRow("one thread starts, then none") << 1;
    }
    void everyStepEnds()
    {
        QFETCH(int, allowed);
        threadsAllowed = allowed;

        SongList list;
        QVERIFY(loadDatabase(m_database, list, MissingDatabase::Fail).ok());
        SongList oneByOne;
        for (qsizetype at = 0; at < m_records.size(); at += recordLayout::size)
            oneByOne.appendEncoded(m_records.constData() + at);
        QCOMPARE(list.recordCount(), oneByOne.recordCount());
        for (std::size_t i = 0; i < list.recordCount(); i += 997)
            QCOMPARE(list.row(i).cells, oneByOne.row(i).cells);

        for (const int column : {int(cell::Title), int(cell::Bpm)})
            QVERIFY(isStablySorted(list, sortedOrder(list, column, SortOrder::Ascending), column));

        const SongQuery query(u"number 12");
        const std::vector<std::uint32_t> found = filterRows(list, query);
        std::vector<std::uint32_t> expected;
        for (std::size_t i = 0; i < list.recordCount(); ++i)
            if (query.matches(list, i))
                expected.push_back(std::uint32_t(i));
        QVERIFY(found == expected);

        const QByteArray oneRecordAtATime = writtenText([&](std::FILE* out) {
            for (std::size_t i = 0; i < list.recordCount(); ++i) {
                const SongRow row = list.row(i);
                if (!writeCsvRecord(QStringList(row.cells.begin(), row.cells.end()), out))
                    return false;
            }
            return true;
        });
        QVERIFY(!oneRecordAtATime.isEmpty());
        QVERIFY(writtenText([&](std::FILE* out) { return writeCsvRows(list, out); }) ==
                oneRecordAtATime);
        QVERIFY(writtenText([&](std::FILE* out) {
                    CsvRecordWriter writer(list.displayEncoding(), out);
                    return writer.write(m_records.constData(),
                                        std::size_t(m_records.size()) / recordLayout::size);
                }) == oneRecordAtATime);

        QCOMPARE(threadsAllowed.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestThreadStartFailure)
#include "tst_thread_start_failure.moc"
