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
