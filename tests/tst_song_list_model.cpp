#include "tests/record_fixture.h"
#include "ui/song_list_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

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
        model.toggleMark(1);                                  // ab2
        model.setSelected(2, true);
        const std::uint32_t ab2 = model.loadIndex(1);
        model.sort(cell::Level); // ascending: ab3, d, ab2, c, ab
        QCOMPARE(titles(model), QStringList({"ab3", "ab2", "ab"}));
        QCOMPARE(kept.row(), 0);
        QVERIFY(model.isSelected(0));
        QCOMPARE(model.loadIndex(1), ab2);
        QVERIFY(model.songs().isMarked(2)); // ab2 in the whole list
        QCOMPARE(model.markedCount(), std::size_t(1));
        model.toggleMarksOfLoaded({ab2});
        QCOMPARE(model.markedCount(), std::size_t(0));

        model.setFilter({QString(), false});
        QCOMPARE(model.rowCount(), 5);
        model.setFilter({QStringLiteral("ab"), false});
        model.setSongs(list({"x", "ab9"}));
        QCOMPARE(titles(model), QStringList({"ab9"}));
        QCOMPARE(model.shownRow(0), std::nullopt);
        QCOMPARE(model.listRow(0), std::size_t(1));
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
        model.setSongs(list({"c", "a", "b"}));
        model.toggleMark(0);        // "c"
        model.setSelected(2, true); // "b"
        model.sort(cell::Title, Qt::AscendingOrder);
        QCOMPARE(model.songs().cell(2, cell::Mark), QStringLiteral("on"));
        QVERIFY(model.isSelected(1));
        QVERIFY(!model.isSelected(0) && !model.isSelected(2));
        QVERIFY(model.index(1, cell::Genre).data(SongListModel::SelectedRole).toBool());
        model.selectMarked();
        QVERIFY(model.isSelected(2) && !model.isSelected(1));
        model.setSongs(list({"c", "a", "b"}));
        QCOMPARE(model.songs().markedCount(), std::size_t(0));
        QVERIFY(!model.isSelected(2));
    }

    void aMarkOrFlagIsOneRepaintNotDataChanged()
    {
        SongListModel model;
        model.setSongs(list({"a", "b", "c", "d"}));
        QSignalSpy state(&model, &SongListModel::rowStateChanged);
        QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
        const std::uint64_t start = model.changeCount();
        model.toggleMark(1);
        model.selectRange(3, 1);
        model.selectAll();
        model.selectAll();          // already so: still one operation
        model.setSelected(0, true); // already so: nothing
        model.selectMarked();
        model.selectMarked(); // already so: nothing
        QCOMPARE(state.count(), 5);
        QCOMPARE(data.count(), 0);
        QCOMPARE(model.changeCount(), start + 5);
        QVERIFY(model.isSelected(1) && !model.isSelected(0));
    }
};

QTEST_MAIN(TestSongListModel)
#include "tst_song_list_model.moc"
