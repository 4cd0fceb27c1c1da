/*
 * Puts the main window and its list model through sorts that cannot get memory for their row
 * order, and checks that rows, marks, sort key and header still agree afterwards. init writes a
 * new database before each test; the test loads it and notes the state while memory is there, then
 * arms a scope guard around just the calls that are to fail. The guard works through the shared
 * failSize, so it must be gone before a sort is expected to succeed.
 */
#include "tests/failing_allocations.h"
#include "tests/record_fixture.h"
#include "tests/scripted_dialogs.h"
#include "ui/form1.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <new>

// While armed (failSize), an allocation of a row order (a 32-bit row number
// per row) fails as it would when memory runs out. Loading allocates no such
// block; every sort does.
using failingAllocations::failSize;

namespace {

// The destructor disarms at the closing brace, also when a failed QCOMPARE returns from the test
// early. A copy would disarm when it dies while the first guard still stands, so copying is
// deleted.
class MemoryRunsOut
{
public:
    // For 5000 rows of four bytes each this sets failSize to 20000.
    explicit MemoryRunsOut(std::size_t rows) { failSize = rows * sizeof(std::uint32_t); }
    ~MemoryRunsOut() { failSize = 0; }
    MemoryRunsOut(const MemoryRunsOut&) = delete;
    MemoryRunsOut& operator=(const MemoryRunsOut&) = delete;
};

} // namespace

class TestSortOutOfMemory : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
    // Serves both init and the guard: were the two counts to differ, the armed size would not be
    // that of the sort's row order.
    static constexpr int rows = 5000;

    static QStringList shownTitles(Form1& w)
    {
        QStringList titles;
        for (std::size_t i = 0; i < w.songs().recordCount(); ++i)
            titles << w.songs().cell(i, cell::Title).trimmed();
        return titles;
    }

    static QList<int> markedRows(Form1& w)
    {
        QList<int> marked;
        for (std::size_t i = 0; i < w.songs().recordCount(); ++i) {
            if (w.songs().isMarked(i))
                marked << int(i);
        }
        return marked;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir::setCurrent(m_dir->path());
        QByteArray all;
        // 7919 shares no factor with 5000, so the titles are t00000 to t04999, each once but out
        // of order: rows 0, 1 and 2 get t00000, t02919 and t00838. Five digits make text order the
        // number order.
        for (int i = 0; i < rows; ++i)
            all += song(QStringLiteral("t%1").arg((i * 7919) % rows, 5, 10, QChar(u'0')), i % 99)
                       .bytes;
        m_db = m_dir->filePath(QStringLiteral("many.sdb"));
        QVERIFY(writeFile(m_db, all));
    }

    void aHeaderClickThatCannotSortChangesNothing()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        QAbstractItemModelTester tester(w.listView().model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.Form_Load(m_db);
        // A click counts columns from 1 and sortKey from 0, so column 5 gives the key 4 that must
        // outlast the failed click on column 1.
        w.ListView1_ColumnClick(5);
        w.ListView1_ItemClick(1);
        w.ListView1_ItemClick(4000);
        const QStringList before = shownTitles(w);
        const QList<int> marked = markedRows(w);
        {
            const MemoryRunsOut scarce(rows);
            w.ListView1_ColumnClick(1);
        }
        QCOMPARE(shownTitles(w), before);
        QCOMPARE(markedRows(w), marked);
        QCOMPARE(w.listView().sortKey(), 4);
        QCOMPARE(w.listView().sortOrder(), 1);
        QCOMPARE(w.listView().header()->sortIndicatorSection(), 4);
        QCOMPARE(dialogs.log.filter(QStringLiteral("message:48:ＴＯＲＶＩＮ:並べ替え")).size(), 1);
        QVERIFY(!w.ended());

        w.ListView1_ColumnClick(1); // with memory again
        QCOMPARE(w.listView().sortKey(), 0);
        QCOMPARE(w.songs().cell(0, cell::Title).trimmed(), QStringLiteral("t00000"));
        QCOMPARE(w.songs().markedCount(), std::size_t(2));
    }

    // Qt's own call has no way to carry the failure: it throws nothing and
    // changes nothing, and the named call says what happened.
    void qtsSortCallThrowsNothing()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        QAbstractItemModelTester tester(w.listView().model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.Form_Load(m_db);
        SongListModel& model = w.listView().songModel();
        const QStringList before = shownTitles(w);
        {
            const MemoryRunsOut scarce(rows);
            model.sort(cell::Title, Qt::AscendingOrder);
            QCOMPARE(model.sortBy(cell::Title, SortOrder::Ascending),
                     SongListModel::SortOutcome::OutOfMemory);
        }
        QCOMPARE(shownTitles(w), before);
        QVERIFY(!model.isSorted());
        QVERIFY(!w.listView().header()->isSortIndicatorShown());
    }

    void aReloadThatCannotSortShowsTheRowsAsLoaded()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        QAbstractItemModelTester tester(w.listView().model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.Form_Load(m_db);
        // Taken before the first sort: when the reload cannot sort, the rows must come back in
        // this file order.
        const QStringList loaded = shownTitles(w);
        w.ListView1_ColumnClick(1);
        dialogs.openAnswers = {m_db};
        {
            const MemoryRunsOut scarce(rows);
            w.filee_Click();
        }
        QCOMPARE(shownTitles(w), loaded);
        QVERIFY(!w.listView().header()->isSortIndicatorShown());
        QCOMPARE(dialogs.log.filter(QStringLiteral("message:48:ＴＯＲＶＩＮ:並べ替え")).size(), 1);
        QCOMPARE(w.currentFile(), m_db);
    }
};

QTEST_MAIN(TestSortOutOfMemory)
#include "tst_sort_out_of_memory.moc"
