#include "tests/record_fixture.h"
#include "ui/song_list_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// The model is the one owner of the rows: what views, proxies and persistent
// indexes see must follow every change it makes.
class TestSongListModel : public QObject
{
    Q_OBJECT

    // Titles in load order; the level counts down so that a sort by level
    // reverses them.
    static SongList list(const QStringList& titles)
    {
        SongList songs;
        int level = int(titles.size());
        for (const QString& title : titles)
            songs.appendEncoded(song(title, level--).bytes.constData());
        return songs;
    }

    static QStringList titles(const SongListModel& model)
    {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.index(row, cell::Title).data().toString().trimmed();
        return shown;
    }

private Q_SLOTS:
    void aFilterMapsShownRowsThroughSortsAndReloads()
    {
        SongListModel model;
        QAbstractItemModelTester tester(&model);
        model.setSongs(list({"ab", "c", "ab2", "d", "ab3"})); // levels 5 … 1
        model.setFilter({QStringLiteral("ab"), false});
        QCOMPARE(titles(model), QStringList({"ab", "ab2", "ab3"}));
        const QPersistentModelIndex kept = model.index(2, 0); // ab3
        model.toggleMark(ShownRow{1});                        // ab2
        model.setSelected(ShownRow{2}, true);
        const LoadIndex ab2 = model.loadIndex(ShownRow{1});
        model.sort(cell::Level); // ascending: ab3, d, ab2, c, ab
        QCOMPARE(titles(model), QStringList({"ab3", "ab2", "ab"}));
        QCOMPARE(kept.row(), 0);
        QVERIFY(model.isSelected(ShownRow{0}));
        QCOMPARE(model.loadIndex(ShownRow{1}), ab2);
        QVERIFY(model.songs().isMarked(2)); // ab2 in the whole list
        QCOMPARE(model.markedCount(), std::size_t(1));
        model.toggleMarksOfLoaded({ab2});
        QCOMPARE(model.markedCount(), std::size_t(0));

        model.setFilter({QString(), false});
        QCOMPARE(model.rowCount(), 5);
        model.setFilter({QStringLiteral("ab"), false});
        model.setSongs(list({"ab9", "x"})); // sorted by level again: x, ab9
        QCOMPARE(titles(model), QStringList({"ab9"}));
        QCOMPARE(model.shownRow(ListRow{0}), std::nullopt);
        QCOMPARE(model.listRow(ShownRow{0}), ListRow{1});
    }

    void loadSortAndReloadKeepTheContract()
    {
        SongListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setSongs(list({"b", "c", "a"}));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(titles(model), QStringList({"b", "c", "a"}));
        model.sort(cell::Title, Qt::AscendingOrder);
        QCOMPARE(titles(model), QStringList({"a", "b", "c"}));
        model.sort(cell::Level, Qt::DescendingOrder);
        QCOMPARE(titles(model), QStringList({"b", "c", "a"}));
        model.setSongs(list({"x", "y"}));
        QCOMPARE(resets.count(), 2);
        QCOMPARE(model.rowCount(), 2);
        model.setSongs(SongList());
        QCOMPARE(model.rowCount(), 0);
        model.sort(cell::Title, Qt::DescendingOrder);
    }

    void persistentIndexesFollowTheirRows()
    {
        SongListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSongs(list({"d", "b", "a", "c"}));
        const QPersistentModelIndex b(model.index(1, cell::Artist));
        const QPersistentModelIndex c(model.index(3, cell::Title));
        QSignalSpy before(&model, &QAbstractItemModel::layoutAboutToBeChanged);
        QSignalSpy after(&model, &QAbstractItemModel::layoutChanged);
        model.sort(cell::Title, Qt::AscendingOrder);
        QCOMPARE(before.count(), 1);
        QCOMPARE(after.count(), 1);
        QCOMPARE(b.row(), 1);
        QCOMPARE(b.column(), int(cell::Artist));
        QCOMPARE(c.row(), 2);
        QCOMPARE(c.data().toString().trimmed(), QStringLiteral("c"));
        model.sort(cell::Title, Qt::DescendingOrder);
        QCOMPARE(b.row(), 2);
        QCOMPARE(c.row(), 1);
    }

    void marksAndFlagsMoveWithTheirRows()
    {
        SongListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSongs(list({"c", "a", "b"}));
        model.toggleMark(ShownRow{0});        // "c"
        model.setSelected(ShownRow{2}, true); // "b"
        model.sort(cell::Title, Qt::AscendingOrder);
        QCOMPARE(model.songs().cell(2, cell::Mark), QStringLiteral("on"));
        QVERIFY(model.isSelected(ShownRow{1}));
        QVERIFY(!model.isSelected(ShownRow{0}) && !model.isSelected(ShownRow{2}));
        QVERIFY(model.index(1, cell::Genre).data(SongListModel::SelectedRole).toBool());
        model.selectMarked();
        QVERIFY(model.isSelected(ShownRow{2}) && !model.isSelected(ShownRow{1}));
        model.setSongs(list({"c", "a", "b"}));
        QCOMPARE(model.songs().markedCount(), std::size_t(0));
        QVERIFY(!model.isSelected(ShownRow{2}));
    }

    // After a sort the marks are read where the rows are stored, but the
    // flags set and the range announced are those of the rows as shown:
    // the first to the last shown row whose flag changed.
    void selectingTheMarkedAfterASortNamesShownRows()
    {
        SongListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSongs(list({"h", "c", "f", "a", "e", "b", "g", "d"}));
        QVERIFY(model.sortBy(cell::Title, SortOrder::Ascending) ==
                SongListModel::SortOutcome::Sorted);
        model.toggleMarksOfLoaded({LoadIndex{1}, LoadIndex{2}}); // c and f: shown 2 and 5
        QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
        model.selectMarked();
        QCOMPARE(data.count(), 1);
        QCOMPARE(data[0][0].toModelIndex(), model.index(2, 0));
        QCOMPARE(data[0][1].toModelIndex(), model.index(5, cell::Count - 1));
        for (std::size_t row = 0; row < 8; ++row)
            QCOMPARE(model.isSelected(ShownRow{row}), row == 2 || row == 5);
        model.setFilter({QStringLiteral("f"), false}); // f alone shows
        QCOMPARE(model.shownCount(), std::size_t(1));
        model.toggleMarksOfLoaded({LoadIndex{1}, LoadIndex{7}}); // c off, d on: hidden
        data.clear();
        model.selectMarked();
        QCOMPARE(data.count(), 0); // no shown row changed
        model.setFilter({});
        for (std::size_t row = 0; row < 8; ++row)
            QCOMPARE(model.isSelected(ShownRow{row}), row == 3 || row == 5);
    }

    // Each operation is one dataChanged: from the first shown row that
    // changed to the last, over the columns that show the change, with the
    // roles that changed. An operation that changes nothing says nothing.
    void eachChangeIsOneRangeWithItsRoles()
    {
        SongListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSongs(list({"a", "b", "c", "d", "e", "f"}));
        QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy marked(&model, &SongListModel::markedCountChanged);
        const std::uint64_t start = model.changeCount();
        const auto expect = [&](int top, int left, int bottom, int right, QList<int> roles) {
            QCOMPARE(data.count(), 1);
            const QList<QVariant> range = data.takeFirst();
            QCOMPARE(range[0].toModelIndex(), model.index(top, left));
            QCOMPARE(range[1].toModelIndex(), model.index(bottom, right));
            QCOMPARE(range[2].value<QList<int>>(), roles);
        };
        const QList<int> shown{Qt::DisplayRole};
        const QList<int> selected{SongListModel::SelectedRole};

        model.toggleMark(ShownRow{1});
        expect(1, cell::Mark, 1, cell::Mark, shown);
        model.toggleMarksOfLoaded({LoadIndex{4}, LoadIndex{2}});
        expect(2, cell::Mark, 4, cell::Mark, shown);
        QCOMPARE(marked.count(), 2);
        QCOMPARE(marked.last().first().value<std::size_t>(), std::size_t(3));

        model.selectRange(ShownRow{3}, ShownRow{1});
        expect(1, 0, 3, cell::Count - 1, selected);
        model.selectRange(ShownRow{1}, ShownRow{4}); // 1 … 3 stay selected
        expect(4, 0, 4, cell::Count - 1, selected);
        model.selectAll();
        expect(0, 0, 5, cell::Count - 1, selected);
        model.selectAll();                    // already so
        model.setSelected(ShownRow{0}, true); // already so
        QCOMPARE(data.count(), 0);
        model.selectMarked(); // 1, 2, 4 stay; 0, 3, 5 go
        expect(0, 0, 5, cell::Count - 1, selected);
        model.setSelected(ShownRow{3}, true);
        expect(3, 0, 3, cell::Count - 1, selected);
        model.selectMarked();
        model.selectMarked(); // already so
        expect(3, 0, 3, cell::Count - 1, selected);

        model.setDisplayEncoding(codePage932Only);
        expect(0, cell::firstText, 5, cell::lastText, shown);
        QCOMPARE(model.changeCount(), start + 9);
        QCOMPARE(marked.count(), 2);
    }

    // While a filter shows some rows, the range is the shown rows from the
    // first list row that changed to the last; a change of hidden rows alone
    // is not told, but the count of marks follows every mark.
    void aFilteredRangeNamesShownRows()
    {
        SongListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSongs(list({"ab", "c", "ab2", "d", "ab3", "e"}));
        model.setFilter({QStringLiteral("ab"), false}); // list rows 0, 2, 4
        QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy marked(&model, &SongListModel::markedCountChanged);

        model.toggleMarksOfLoaded({LoadIndex{5}});
        QCOMPARE(data.count(), 0);
        QCOMPARE(marked.count(), 1);
        QCOMPARE(model.markedCount(), std::size_t(1));

        // List rows 1 … 4 changed: the shown rows among them are 1 and 2.
        model.toggleMarksOfLoaded({LoadIndex{3}, LoadIndex{4}, LoadIndex{1}});
        QCOMPARE(data.count(), 1);
        QCOMPARE(data.first()[0].toModelIndex(), model.index(1, cell::Mark));
        QCOMPARE(data.first()[1].toModelIndex(), model.index(2, cell::Mark));
        data.clear();

        model.selectRange(ShownRow{2}, ShownRow{1});
        QCOMPARE(data.count(), 1);
        QCOMPARE(data.first()[0].toModelIndex(), model.index(1, 0));
        QCOMPARE(data.first()[1].toModelIndex(), model.index(2, cell::Count - 1));
        QVERIFY(!model.isSelected(ShownRow{0}));
        QCOMPARE(model.shownRow(ItemNumber{3}), std::optional(ShownRow{2}));
        QCOMPARE(model.shownRow(ItemNumber{4}), std::nullopt);
        QCOMPARE(model.shownRow(ItemNumber{0}), std::nullopt);
    }

    // Rows picked for review are named by where they were loaded: taking
    // the filter again after marks changed another way (an undo) still
    // shows those rows after a sort, not the rows now at those places.
    void reviewRowsStayTheirsWhenTheFilterIsTakenAgain()
    {
        SongListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSongs(list({"a", "b", "c", "d"})); // levels 4 … 1
        model.toggleMarksOfLoaded({LoadIndex{0}, LoadIndex{1}, LoadIndex{2}});
        model.sort(cell::Level); // d, c, b, a
        const auto review = std::make_shared<const std::vector<std::uint32_t>>(
            std::vector<std::uint32_t>{0, 1}); // a and b
        model.setFilter({QString(), true, review});
        QCOMPARE(titles(model), QStringList({"b", "a"}));
        model.toggleMarksOfLoaded({LoadIndex{0}});
        model.refreshFilter();
        QCOMPARE(titles(model), QStringList({"b"}));
        model.sort(cell::Title);
        model.toggleMarksOfLoaded({LoadIndex{0}});
        model.refreshFilter();
        QCOMPARE(titles(model), QStringList({"a", "b"}));
    }

    // The list's sort is the model's: a new list is shown in it at once,
    // in one reset without a layout change, and a new encoding is sorted
    // again by the text it shows.
    void theListsSortFollowsNewRows()
    {
        SongListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(!model.isSorted());
        model.setSongs(list({"b", "c", "a"}));
        QCOMPARE(model.sortBy(cell::Title, SortOrder::Descending),
                 SongListModel::SortOutcome::Sorted);
        QCOMPARE(model.sortColumn(), int(cell::Title));
        QCOMPARE(model.sortOrder(), SortOrder::Descending);
        QVERIFY(model.isSorted());
        QCOMPARE(model.sortBy(cell::Count, SortOrder::Ascending),
                 SongListModel::SortOutcome::Refused);
        QCOMPARE(model.sortColumn(), int(cell::Title));

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
        QCOMPARE(model.setSongs(list({"y", "x", "z"})), SongListModel::SortOutcome::Sorted);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(layouts.count(), 0);
        QCOMPARE(titles(model), QStringList({"z", "y", "x"}));
        QCOMPARE(model.loadIndex(ShownRow{0}), LoadIndex{2}); // named as loaded
        QCOMPARE(model.shownRow(ListRow{0}), std::optional(ShownRow{0}));

        QCOMPARE(model.sortAgain(), SongListModel::SortOutcome::Sorted);
        QCOMPARE(layouts.count(), 1);
        QCOMPARE(titles(model), QStringList({"z", "y", "x"}));
    }
};

QTEST_MAIN(TestSongListModel)
#include "tst_song_list_model.moc"
