#include "songdata/compare/cell_compare.h"
#include "songdata/files/jukebox_export.h"
#include "songdata/list/song_filter.h"
#include "songdata/list/song_list.h"
#include "songdata/list/song_sort.h"
#include "songdata/parallel/parallel_for.h"
#include "tests/record_fixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <numeric>

// A sort changes only the order rows show in; rows and their text stay where
// they were loaded. Whatever reads the list by display row afterwards (a
// find, the next sort, keeping some rows, an export) must see exactly the
// rows of plain stable sorts of what was shown, on any number of threads.
class TestDisplayOrder : public QObject
{
    Q_OBJECT

    static constexpr int rowCount = 40000; // several parts of rows on every worker count

    // Titles and artists that tie, fold alike or differ only in their code;
    // every third row marked.
    static SongList loadedList()
    {
        const QList<QByteArray> texts{"abc",
                                      "ABC",
                                      "",
                                      "7",
                                      "007",
                                      "a long title that ties past eight",
                                      "A long title that ties past eight",
                                      "\x87\x54 one",
                                      "\xFA\x4A one",
                                      sjis(QStringLiteral("曲名")),
                                      sjis(QStringLiteral("曲名ｱ"))};
        SongList list;
        for (int i = 0; i < rowCount; ++i) {
            RawRecord r = song(QString(), (i * 31) % 13, float((i * 53) % 7) * 30.0f);
            r.title(texts[(i * 7) % texts.size()]).artist(texts[(i * 11) % texts.size()]);
            if (i % 2 == 0)
                r.title("A long title that ties past eight " + QByteArray::number(i % 50));
            r.location("D:\\BMS\\packs\\" + QByteArray::number((i * 7919) % rowCount));
            list.appendEncoded(r.bytes.constData());
            if (i % 3 == 0)
                list.toggleMark(std::size_t(i));
        }
        return list;
    }

    // The rows of loaded, never sorted, as a list shows them: their indexes
    // top to bottom.
    struct PlainOrder
    {
        const SongList& loaded;
        std::vector<std::uint32_t> shown;

        explicit PlainOrder(const SongList& list) : loaded(list), shown(list.recordCount())
        {
            std::iota(shown.begin(), shown.end(), 0u);
        }

        void sort(int column, SortOrder order)
        {
            std::vector<QString> cells(loaded.recordCount());
            for (std::size_t r = 0; r < cells.size(); ++r)
                cells[r] = loaded.cell(r, column);
            std::stable_sort(shown.begin(), shown.end(), [&](std::uint32_t a, std::uint32_t b) {
                const int c = compareCells(cells[a], cells[b]);
                return order == SortOrder::Ascending ? c < 0 : c > 0;
            });
        }

        // The shown positions, among those given, of rows the query matches.
        std::vector<std::uint32_t> found(const QString& text,
                                         const std::vector<std::uint32_t>& among) const
        {
            const SongQuery query(text);
            std::vector<std::uint32_t> rows;
            for (const std::uint32_t k : among) {
                if (query.matches(loaded, shown[k]))
                    rows.push_back(k);
            }
            return rows;
        }

        std::vector<std::uint32_t> all() const
        {
            std::vector<std::uint32_t> rows(shown.size());
            std::iota(rows.begin(), rows.end(), 0u);
            return rows;
        }
    };

    // Every row of list reads as the row shown there in plain, marks included.
    static bool sameRows(const SongList& list, const PlainOrder& plain)
    {
        if (list.recordCount() != plain.shown.size())
            return false;
        for (std::size_t k = 0; k < plain.shown.size(); ++k) {
            const std::size_t r = plain.shown[k];
            if (list.loadedRow(k) != plain.loaded.loadedRow(r) ||
                list.isMarked(k) != plain.loaded.isMarked(r) ||
                list.cell(k, cell::Title) != plain.loaded.cell(r, cell::Title))
                return false;
        }
        return true;
    }

    // Runs check at 1, 2, 3 and 15 workers; the first failure it names,
    // with the worker count.
    template <typename Check> static QString onWorkerCounts(Check check)
    {
        static std::size_t workers = 1;
        setWorkerCountForTesting([] { return workers; });
        QString failed;
        for (const std::size_t count : {1, 2, 3, 15}) {
            workers = count;
            failed = check();
            if (!failed.isEmpty()) {
                failed += QStringLiteral(" on %1 workers").arg(count);
                break;
            }
        }
        setWorkerCountForTesting(nullptr);
        return failed;
    }

private Q_SLOTS:
    // The find reads rows where they are stored and answers in display
    // order: among all rows, among most of them and among a few.
    void findsAfterTwoSortsMatchAPlainFind_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a common letter") << QStringLiteral("a");
        QTest::newRow("two words") << QStringLiteral("long 12");
        QTest::newRow("a word left out") << QStringLiteral("曲名 -ｱ");
        QTest::newRow("a character of two codes") << QStringLiteral("\u2160");
        QTest::newRow("a field") << QStringLiteral("artist:abc");
    }

    void findsAfterTwoSortsMatchAPlainFind()
    {
        QFETCH(QString, text);
        const SongList loaded = loadedList();
        const QString failed = onWorkerCounts([&]() -> QString {
            SongList list = loadedList();
            PlainOrder plain(loaded);
            std::vector<std::uint32_t> storedMarked;
            for (std::uint32_t r = 0; r < loaded.recordCount(); ++r) {
                if (loaded.isMarked(r))
                    storedMarked.push_back(r);
            }
            if (list.markedRows() != storedMarked)
                return QStringLiteral("the marked rows as loaded");
            for (const auto& [column, order] :
                 {std::pair(int(cell::Level), SortOrder::Descending),
                  std::pair(int(cell::Title), SortOrder::Ascending)}) {
                sortRows(list, column, order);
                plain.sort(column, order);
            }
            const SongQuery query(text);
            if (filterRows(list, query) != plain.found(text, plain.all()))
                return QStringLiteral("among all rows");
            const std::vector<std::uint32_t> marked = list.markedRows();
            std::vector<std::uint32_t> plainMarked;
            for (std::uint32_t k = 0; k < plain.shown.size(); ++k) {
                if (loaded.isMarked(plain.shown[k]))
                    plainMarked.push_back(k);
            }
            if (marked != plainMarked || marked.size() != rowCount / 3 + 1)
                return QStringLiteral("the marked rows");
            if (filterRows(list, query, marked) != plain.found(text, marked))
                return QStringLiteral("among the marked rows");
            const std::vector<std::uint32_t> few{3, 99, 1000, 38000};
            if (filterRows(list, query, few) != plain.found(text, few))
                return QStringLiteral("among a few rows");
            return {};
        });
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // Keeping rows stores them in their new order; sorts after that still
    // start from the order shown.
    void sortsAfterKeepingFoundRowsMatchPlainSorts()
    {
        const SongList loaded = loadedList();
        const QString failed = onWorkerCounts([&]() -> QString {
            SongList list = loadedList();
            PlainOrder plain(loaded);
            sortRows(list, cell::Title, SortOrder::Descending);
            plain.sort(cell::Title, SortOrder::Descending);
            const std::vector<std::uint32_t> kept = filterRows(list, SongQuery(u"long"));
            list.keepRows(kept);
            std::vector<std::uint32_t> shown;
            for (const std::uint32_t k : kept)
                shown.push_back(plain.shown[k]);
            plain.shown = shown;
            if (!sameRows(list, plain))
                return QStringLiteral("the kept rows");
            for (const auto& [column, order] :
                 {std::pair(int(cell::Artist), SortOrder::Ascending),
                  std::pair(int(cell::Mark), SortOrder::Descending),
                  std::pair(int(cell::Location), SortOrder::Ascending)}) {
                sortRows(list, column, order);
                plain.sort(column, order);
                if (!sameRows(list, plain))
                    return QStringLiteral("a sort by column %1").arg(column);
            }
            return {};
        });
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // Marks set by display row after two sorts land on those rows, and the
    // export writes the marked rows in the order shown, before and after the
    // rows are moved to where they show.
    void exportsAfterTwoSortsWriteTheShownOrder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("list.zjl"));
        const QString failed = onWorkerCounts([&]() -> QString {
            SongList loaded = loadedList();
            SongList list = loadedList();
            PlainOrder plain(loaded);
            for (const auto& [column, order] :
                 {std::pair(int(cell::Bpm), SortOrder::Descending),
                  std::pair(int(cell::Artist), SortOrder::Ascending)}) {
                sortRows(list, column, order);
                plain.sort(column, order);
            }
            for (std::size_t k = 0; k < list.recordCount(); k += 101) {
                list.toggleMark(k);
                loaded.toggleMark(plain.shown[k]);
            }
            if (!sameRows(list, plain) || list.markedCount() != loaded.markedCount())
                return QStringLiteral("the marks");
            QByteArray expected;
            for (const std::uint32_t r : plain.shown) {
                if (loaded.isMarked(r)) {
                    const RecordBytes bytes = loaded.encodedRow(r);
                    expected.append(bytes.data(), qsizetype(bytes.size()));
                }
            }
            if (!exportMarkedRows(list, path).ok() || readFile(path) != expected)
                return QStringLiteral("the export");
            // Stored where they show, for the CSV: nothing reads differently.
            list.storeAsShown();
            if (!list.inStorageOrder() || !sameRows(list, plain) ||
                !exportMarkedRows(list, path).ok() || readFile(path) != expected)
                return QStringLiteral("the rows stored as shown");
            return {};
        });
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // Rows appended to a sorted list show after the rows it had.
    void rowsAppendedAfterASortShowLast()
    {
        SongList list;
        for (const char* t : {"c", "a", "b"})
            list.appendEncoded(song(QString::fromLatin1(t)).bytes.constData());
        sortRows(list, cell::Title, SortOrder::Ascending);
        const RawRecord first = song(QStringLiteral("0 first"));
        const QByteArray more = joined({song(QStringLiteral("z")), song(QStringLiteral("0"))});
        list.appendEncoded(first.bytes.constData());
        list.appendEncodedRecords(more.constData(), 2);
        QStringList titles;
        for (std::size_t k = 0; k < list.recordCount(); ++k)
            titles << list.cell(k, cell::Title).trimmed();
        QCOMPARE(titles, QStringList({"a", "b", "c", "0 first", "z", "0"}));
        sortRows(list, cell::Title, SortOrder::Descending);
        QCOMPARE(list.cell(0, cell::Title).trimmed(), QStringLiteral("z"));
        QCOMPARE(list.cell(5, cell::Title).trimmed(), QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TestDisplayOrder)
#include "tst_display_order.moc"
