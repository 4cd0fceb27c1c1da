// Sorting when memory runs out part-way: every allocation the sort makes
// is made to fail in turn, on whichever thread makes it.
#include "songdata/list/song_sort.h"
#include "tests/failing_allocations.h"
#include "tests/record_fixture.h"

#include <QTest>
#include <atomic>
#include <cstdlib>
#include <new>

using failingAllocations::allocationsLeft;

class TestSortMemory : public QObject
{
    Q_OBJECT

    static QStringList cells(const SongList& list, int c)
    {
        QStringList out;
        for (std::size_t i = 0; i < list.recordCount(); ++i)
            out << list.cell(i, c);
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        failingAllocations::smallest = 4096; // what the sort's buffers are at least
    }

    void failedSortLeavesTheOrder_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("title") << int(cell::Title);
        QTest::newRow("level") << int(cell::Level);
    }

    // Enough rows for several threads: the failure may come on any.
    void failedSortLeavesTheOrder()
    {
        QFETCH(int, column);
        SongList list;
        for (int i = 0; i < 50000; ++i)
            list.appendEncoded(
                song(QStringLiteral("a title long enough %1").arg(i * 7919 % 50000), i % 13)
                    .bytes.constData());
        list.toggleMark(7);
        const QStringList before = cells(list, cell::Title);
        int failures = 0;
        for (long k = 0;; ++k) {
            allocationsLeft = k;
            try {
                sortRows(list, column, SortOrder::Descending);
                allocationsLeft = -1;
                break;
            } catch (const std::bad_alloc&) {
                allocationsLeft = -1;
                ++failures;
                QCOMPARE(cells(list, cell::Title), before);
                QVERIFY(list.isMarked(7));
            }
        }
        QVERIFY(failures > 0);
        QVERIFY(cells(list, cell::Title) != before);
    }
};

QTEST_GUILESS_MAIN(TestSortMemory)
#include "tst_sort_memory.moc"
