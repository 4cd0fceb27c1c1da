/*
 * Runs the whole main window against small databases and checks what the user would see: the rows
 * shown, the marks, the bar's texts, the messages and the files written. init() writes two
 * databases into a new folder, shownWindow() opens one of them, and the tests then send keys,
 * clicks and drops. Questions to the user go to ScriptedDialogs, whose answers are set before the
 * action that asks and whose log is read after it. shownTitles() reads the filtered rows and
 * markedTitles() the whole database, so the pair tells hiding a row from unmarking it.
 */
#include "tests/record_fixture.h"
#include "tests/scripted_dialogs.h"
#include "ui/elided_label.h"
#include "ui/find_bar.h"
#include "ui/form1.h"
#include "ui/list_view.h"
#include "ui/mark_history.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <memory>

// The find bar, marked-only, the undo of marks and continuing a saved list,
// driven as the user drives them: keys on the window, clicks on the rows,
// answers from scripted dialogs.
class TestFindBar : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;    // サクラ, Rose, ｻｸﾗ2, Lily, さくら3, Iris (load order)
    QString m_other; // サクラ again and two others

    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Reads the first column of the view's model, so the result is what the filter lets through,
    // in the order of the current sort. Trimming keeps padding around a title out of the
    // comparison.
    static QStringList shownTitles(Form1& w)
    {
        QStringList titles;
        const QAbstractItemModel& model = *w.listView().model();
        for (int row = 0; row < model.rowCount(); ++row)
            titles << model.index(row, 0).data().toString().trimmed();
        return titles;
    }

    // Goes over the records and not the shown rows, so marks on rows the filter hides are listed
    // too. The order is that of the current sort, which matters to the expected lists of tests
    // that sort first.
    static QStringList markedTitles(Form1& w)
    {
        QStringList titles;
        for (std::size_t row = 0; row < w.songs().recordCount(); ++row) {
            if (w.songs().isMarked(row))
                titles << w.songs().cell(row, cell::Title).trimmed();
        }
        return titles;
    }

    // The row counts from 0 among the rows shown now, so the same number means another song after
    // a filter or a sort. The click lands on the viewport at the middle of the first cell; the row
    // has to be scrolled into view for that to hit it.
    static void clickRow(Form1& w, int row, Qt::KeyboardModifiers modifiers = {})
    {
        ListView1& list = w.listView();
        const QRect rect = list.visualRect(list.model()->index(row, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    // Ctrl+F opens the bar if it is closed, and setText() replaces whatever query was there. The
    // text arrives in one change, not letter by letter.
    static void find(Form1& w, const QString& text)
    {
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        w.findBar().textBox().setText(text);
    }

    // Gives back null if the window does not get exposed in time, hence the QVERIFY(w) in the
    // tests. The window goes on using the dialogs it is given, since tests set answers after this
    // returns; declare them before the window so that they are destroyed after it.
    std::unique_ptr<Form1> shownWindow(ScriptedDialogs& dialogs, const QString& db)
    {
        auto w = std::make_unique<Form1>(dialogs);
        w->Form_Load(db);
        // Stopped before the window shows, so that nothing driven by the timer runs in the middle
        // of a test.
        w->timer().stop();
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        w->activateWindow();
        return w;
    }

    // Sends the enter and the drop events a real drag would, in that order. The QVERIFY leaves
    // this helper alone: after a refused enter no drop is sent, and the calling test goes on with
    // the failure recorded.
    static void drop(Form1& w, const QStringList& files)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&w, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&w, &dropped);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each of its data rows, so
    // files written by one row are not there for the next. Replacing m_dir deletes the folder
    // before it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = path(QStringLiteral("main.sdb"));
        m_other = path(QStringLiteral("other.sdb"));
        // The number is the level, and the six differ so that a sort by level has one possible
        // result: descending it is Rose 6, Lily 5, Iris 4, サクラ 3, さくら3 2, ｻｸﾗ2 1. Three titles are
        // one word in three kinds of kana, for the searches that must treat them alike.
        QVERIFY(writeFile(m_db, joined({song(QStringLiteral("サクラ"), 3), song("Rose", 6),
                                        song(QStringLiteral("ｻｸﾗ2"), 1), song("Lily", 5),
                                        song(QStringLiteral("さくら3"), 2), song("Iris", 4)})));
        QVERIFY(writeFile(m_other,
                          joined({song("Tulip"), song(QStringLiteral("サクラ")), song("Daisy")})));
    }

    void theWindowStartsWithoutTheBar()
    {
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QVERIFY(w);
        QVERIFY(!w->findBar().isVisible());
        // With the bar closed the list takes the full height of the window, so no empty strip is
        // kept for it.
        QCOMPARE(w->listView().height(), w->height());
        QCOMPARE(shownTitles(*w).size(), 6);
    }

    // Fields filter as the CLI does; a term the bar cannot use is named in
    // its line until it is mended, and keeps no row out meanwhile.
    void fieldsAndTheirMistakes()
    {
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QVERIFY(w);
        // Levels 2 to 4 with both ends included keep サクラ at 3, さくら3 at 2 and Iris at 4. Lily at 5
        // and ｻｸﾗ2 at 1 fall outside; Rose at 6 does too, besides being excluded by name.
        find(*w, QStringLiteral("lv:2-4 -rose"));
        QCOMPARE(shownTitles(*w), QStringList({QStringLiteral("サクラ"), QStringLiteral("さくら3"),
                                               QStringLiteral("Iris")}));
        QCOMPARE(w->findBar().announcement(), QString());
        w->findBar().textBox().setText(QStringLiteral("lv:2-x さくら"));
        QCOMPARE(w->findBar().announcement(),
                 QStringLiteral("「lv:2-x」の数が読めません（例: lv:150、lv:150-180、lv:>=170）"));
        // An unknown field name turns the whole term into plain text to look for. No song contains
        // "tilte:iris", so the list below is empty, and the line has to explain why and suggest
        // the nearest field.
        w->findBar().textBox().setText(QStringLiteral("tilte:iris"));
        QCOMPARE(w->findBar().announcement(),
                 QStringLiteral("「tilte」は項目名ではないので、「tilte:iris」を文字として探して"
                                "います（title: のことですか）"));
        QCOMPARE(shownTitles(*w), QStringList());
        w->findBar().textBox().setText(QStringLiteral("title:iris"));
        QCOMPARE(w->findBar().announcement(), QString());
        QCOMPARE(shownTitles(*w), QStringList({QStringLiteral("Iris")}));
    }

    void filterMarkCloseAndExport()
    {
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QVERIFY(w);
        // Listens to the model from here on and fails the test when its signals and its rows
        // disagree, for instance when rows vanish without being announced. It has to be made
        // before the filter changes to see them.
        QAbstractItemModelTester tester(w->listView().model());
        clickRow(*w, 1); // Rose, soon hidden
        // A query in hiragana finds katakana, half-width katakana and hiragana alike, so one
        // spelling reaches all three songs.
        find(*w, QStringLiteral("さくら"));
        QVERIFY(w->findBar().isVisible());
        // The bar sits directly under the list. QRect::bottom() is the last row of pixels inside
        // the rectangle, hence the + 1.
        QCOMPARE(w->listView().geometry().bottom() + 1, w->findBar().geometry().top());
        QCOMPARE(shownTitles(*w), QStringList({QStringLiteral("サクラ"), QStringLiteral("ｻｸﾗ2"),
                                               QStringLiteral("さくら3")}));
        clickRow(*w, 2); // さくら3
        // Up moves the current row from さくら3 to ｻｸﾗ2 without touching marks, and Space then adds a
        // mark to the one the click made. With Rose, marked before the filter hid it, that makes
        // three marks, though only two of them are in view.
        QTest::keyClick(&w->listView(), Qt::Key_Up);
        QTest::keyClick(&w->listView(), Qt::Key_Space); // ｻｸﾗ2
        QCOMPARE(w->findBar().countsText(), QStringLiteral("表示 3 / 6 曲・マーク 3 曲"));
        QCOMPARE(markedTitles(*w), QStringList({QStringLiteral("Rose"), QStringLiteral("ｻｸﾗ2"),
                                                QStringLiteral("さくら3")}));

        // Esc closes the bar and lifts the filter with it; otherwise rows would stay hidden with
        // nothing on screen to say so.
        QTest::keyClick(&w->findBar().textBox(), Qt::Key_Escape);
        QVERIFY(!w->findBar().isVisible());
        QCOMPARE(shownTitles(*w).size(), 6);
        QCOMPARE(w->listView().height(), w->height());

        const QString withBar = path(QStringLiteral("bar.zjl"));
        // The answer has to be in place before makee_Click(), which asks for the file name while
        // it runs.
        dialogs.saveAnswers = {withBar};
        w->makee_Click();

        // The same marks made without the bar write the same bytes.
        ScriptedDialogs plainDialogs;
        const auto plain = shownWindow(plainDialogs, m_db);
        QVERIFY(plain);
        // These numbers count from 1, unlike clickRow's: 2, 3 and 5 are Rose, ｻｸﾗ2 and さくら3, the
        // songs at rows 1, 2 and 4. The call skips the mouse and goes straight to the handler.
        for (const int row : {2, 3, 5})
            plain->ListView1_ItemClick(row);
        const QString without = path(QStringLiteral("plain.zjl"));
        plainDialogs.saveAnswers = {without};
        plain->makee_Click();
        // Three records of 219 bytes and nothing around them. Rose was hidden by the filter when
        // the others were marked, yet it is written too.
        QCOMPARE(readFile(withBar).size(), 3 * 219);
        QCOMPARE(readFile(withBar), readFile(without));
    }

    // The current row belongs to a song, not to a position. さくら3 is row 4 of all and row 2 of the
    // three found; ｻｸﾗ2 is row 1 of three, row 0 when found alone, and row 2 once the box is
    // emptied.
    void theCurrentRowFollowsTheFilter()
    {
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QVERIFY(w);
        QAbstractItemModelTester tester(w->listView().model());
        ListView1& list = w->listView();
        clickRow(*w, 4); // さくら3
        find(*w, QStringLiteral("さくら"));
        QCOMPARE(list.currentIndex().row(), 2);
        QTest::keyClick(&list, Qt::Key_Up); // ｻｸﾗ2
        QCOMPARE(list.currentIndex().row(), 1);
        // The selection moves with the current row and is not the same as the marks: さくら3 loses
        // its selection here and is still marked at the end.
        QVERIFY(list.isSelected(1) && !list.isSelected(2));
        find(*w, QStringLiteral("ｻｸﾗ2"));
        QCOMPARE(list.currentIndex().row(), 0);
        QTest::keyClick(&list, Qt::Key_Space);
        w->findBar().textBox().clear();
        QCOMPARE(list.currentIndex().row(), 2); // ｻｸﾗ2 among all rows
        QVERIFY(list.isSelected(2));
        QCOMPARE(markedTitles(*w),
                 QStringList({QStringLiteral("ｻｸﾗ2"), QStringLiteral("さくら3")}));
    }

    // The list's rows header skips Qt's walks over every row (see
    // RowHeader): a plain table on the same model, with Qt's own header,
    // must end up with the same rows at the same places after every filter
    // and sort, and the list keeps its current row and scroll position.
    void theRowsLayOutAsQtsOwnHeaderLaysThemOut()
    {
        QByteArray records;
        // Levels run from 1 to 7 and tempos from 100 to 112, so many rows tie in a sort. Three
        // hundred rows are also enough to give the list something to scroll.
        for (int k = 0; k < 300; ++k)
            records += song(QStringLiteral("Song %1").arg(k), k % 7 + 1, float(100 + k % 13)).bytes;
        const QString db = path(QStringLiteral("many.sdb"));
        QVERIFY(writeFile(db, records));
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, db);
        QVERIFY(w);
        ListView1& list = w->listView();
        QTableView plain;
        // Both views share one model, so both headers hear the same signals and can be compared
        // after each change.
        plain.setModel(list.model());
        QHeaderView& theirs = *plain.verticalHeader();
        // Row height has to be fixed and equal in both tables, or positions and lengths would
        // differ for reasons that have nothing to do with the rows.
        theirs.setSectionResizeMode(QHeaderView::Fixed);
        theirs.setDefaultSectionSize(list.verticalHeader()->defaultSectionSize());
        const QHeaderView& ours = *list.verticalHeader();
        // Compares the totals, then the first, second, middle and last row. It needs at least one
        // row, since count() - 1 is used as an index; the search that finds nothing is therefore
        // checked by hand. A failing QCOMPARE ends the lambda, not the test.
        const auto sameRows = [&] {
            QCOMPARE(ours.count(), list.model()->rowCount());
            QCOMPARE(ours.count(), theirs.count());
            QCOMPARE(ours.length(), theirs.length());
            QCOMPARE(ours.hiddenSectionCount(), 0);
            for (const int row : {0, 1, ours.count() / 2, ours.count() - 1}) {
                QCOMPARE(ours.sectionPosition(row), theirs.sectionPosition(row));
                QCOMPARE(ours.sectionSize(row), theirs.sectionSize(row));
                // sectionPosition() counts from the top of the content and logicalIndexAt() from
                // the top of the viewport, so the scroll offset is taken off before asking.
                QCOMPARE(ours.logicalIndexAt(theirs.sectionPosition(row) - ours.offset()), row);
            }
        };
        const auto currentTitle = [&] { return list.currentIndex().data().toString().trimmed(); };
        list.enterRows();
        // Row 150 is "Song 150" while the load order stands. Its title holds both "1" and "15", so
        // it survives the next two searches and can stay current; it has no "2", which is why the
        // title is not compared after that search. NoUpdate moves the current row and leaves the
        // selection as it was.
        list.selectionModel()->setCurrentIndex(list.model()->index(150, 0),
                                               QItemSelectionModel::NoUpdate);
        QScrollBar& bar = *list.verticalScrollBar();
        bar.setValue(bar.maximum() / 2);
        const int scrolled = bar.value();
        const QString current = currentTitle();

        // The number of rows stays the same here, so a header that looked at the count alone would
        // see no change. The current song and the scroll position must hold although the rows have
        // new places.
        w->ListView1_ColumnClick(7); // by BPM: every row moves, as many as before
        sameRows();
        QCOMPARE(currentTitle(), current);
        QCOMPARE(bar.value(), scrolled);
        find(*w, QStringLiteral("1")); // fewer rows
        sameRows();
        QCOMPARE(currentTitle(), current);
        find(*w, QStringLiteral("15")); // fewer again, narrowed
        sameRows();
        QCOMPARE(currentTitle(), current);
        w->ListView1_ColumnClick(1); // a sort of the shown rows
        sameRows();
        QCOMPARE(currentTitle(), current);
        find(*w, QStringLiteral("2")); // another word: other rows, as many or more
        sameRows();
        w->findBar().textBox().clear(); // every row again
        sameRows();
        QCOMPARE(list.model()->rowCount(), 300);
        // With no rows left both headers have to come down to nothing, and the rows must return in
        // the right places when the box is emptied.
        find(*w, QStringLiteral("no such song")); // none
        QCOMPARE(ours.count(), 0);
        QCOMPARE(theirs.count(), 0);
        w->findBar().textBox().clear();
        sameRows();
    }

    void sortAndRangeWorkOnTheShownRows()
    {
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QAbstractItemModelTester tester(w->listView().model());
        QVERIFY(w);
        find(*w, QStringLiteral("サクラ"));
        // Columns count from 1 here, and the first click on the level column sorts downwards,
        // giving levels 3, 2, 1 among the three rows found.
        w->ListView1_ColumnClick(5); // by level, descending
        QCOMPARE(shownTitles(*w), QStringList({QStringLiteral("サクラ"), QStringLiteral("さくら3"),
                                               QStringLiteral("ｻｸﾗ2")}));
        clickRow(*w, 0);
        // The range runs over rows as they are shown. サクラ and さくら3 are neighbours after the filter
        // and the sort, while in load order Rose, ｻｸﾗ2 and Lily stand between them and must not be
        // marked.
        clickRow(*w, 1, Qt::ShiftModifier);
        QVERIFY(w->listView().isSelected(0) && w->listView().isSelected(1));
        QVERIFY(!w->listView().isSelected(2));
        QCOMPARE(markedTitles(*w),
                 QStringList({QStringLiteral("サクラ"), QStringLiteral("さくら3")}));
        w->findBar().textBox().clear();
        QCOMPARE(shownTitles(*w).size(), 6);
        int selected = 0;
        // Back among all six rows the two selected songs may be apart, so the selected rows are
        // counted rather than looked for at fixed places.
        for (std::size_t row = 0; row < 6; ++row)
            selected += w->listView().isSelected(row) ? 1 : 0;
        QCOMPARE(selected, 2);
    }

    // Shift ranges and every shown row, with the bar open and after a
    // sort: hidden rows keep their marks, each is one step, and undo gives
    // back exactly the marks before.
    void rangesAndEveryShownRow()
    {
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QVERIFY(w);
        ListView1& list = w->listView();
        clickRow(*w, 1); // Rose, soon hidden
        find(*w, QStringLiteral("さくら"));
        w->ListView1_ColumnClick(5); // by level, descending: サクラ, さくら3, ｻｸﾗ2
        const QStringList all = {QStringLiteral("サクラ"), QStringLiteral("Rose"),
                                 QStringLiteral("ｻｸﾗ2"), QStringLiteral("さくら3")};
        const QStringList roseOnly = {QStringLiteral("Rose")};
        // Sorted by title so that the comparisons do not depend on the order the level sort gives;
        // sorted() does the same to the expected lists.
        const auto marked = [&] {
            QStringList titles = markedTitles(*w);
            std::sort(titles.begin(), titles.end());
            return titles;
        };
        const auto sorted = [](QStringList titles) {
            std::sort(titles.begin(), titles.end());
            return titles;
        };

        clickRow(*w, 2); // ｻｸﾗ2
        // The clicked row, サクラ, is unmarked, so the range from ｻｸﾗ2 up to it gets marks. ｻｸﾗ2 has
        // one already, so the step adds two, and undoing it must leave ｻｸﾗ2 marked.
        clickRow(*w, 0, Qt::ShiftModifier);
        QCOMPARE(marked(), sorted(all));
        QCOMPARE(w->findBar().countsText(), QStringLiteral("表示 3 / 6 曲・マーク 4 曲"));
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier); // the range, one step
        QCOMPARE(marked(), sorted({QStringLiteral("Rose"), QStringLiteral("ｻｸﾗ2")}));

        // Unmarking a range from the row last clicked (サクラ, the Shift
        // click's): the clicked row is marked, so the range loses its marks.
        clickRow(*w, 2, Qt::ShiftModifier);
        QCOMPARE(marked(), sorted(roseOnly));
        // The range covered three rows but ｻｸﾗ2 alone had a mark to lose, so undo gives back that
        // one and must not mark サクラ or さくら3.
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(marked(), sorted({QStringLiteral("Rose"), QStringLiteral("ｻｸﾗ2")}));

        // Shift+Space from the row last marked by Space.
        list.setFocus();
        // The Shift click left the current row on ｻｸﾗ2, and the undo did not move it. Space there
        // sets the start of the range; the two Ups go to row 0, which is unmarked, so Shift+Space
        // marks rows 0 to 2.
        QCOMPARE(list.currentIndex().row(), 2);
        QTest::keyClick(&list, Qt::Key_Space); // ｻｸﾗ2 off
        QTest::keyClick(&list, Qt::Key_Up);
        QTest::keyClick(&list, Qt::Key_Up);
        QTest::keyClick(&list, Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(marked(), sorted(all));

        // Every shown row, by its key and by its button.
        w->findBar().unmarkAllButton().click();
        // The button works on shown rows, so Rose, hidden by the filter, keeps its mark and is the
        // one mark the counts still give.
        QCOMPARE(marked(), sorted(roseOnly));
        QCOMPARE(w->findBar().countsText(), QStringLiteral("表示 3 / 6 曲・マーク 1 曲"));
        QTest::keyClick(w.get(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(marked(), sorted(all));
        QCOMPARE(w->findBar().countsText(), QStringLiteral("表示 3 / 6 曲・マーク 4 曲"));
        // Two undos walk back through two whole-list steps: the first takes away the three marks
        // of Ctrl+Shift+M, the second returns the three that the button removed.
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(marked(), sorted(roseOnly));
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(marked(), sorted(all));
        w->findBar().markAllButton().click(); // all marked already: no step
        QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(marked(), sorted(roseOnly));
        // Takes back Ctrl+Shift+O, whose three marks return in one step.
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(marked(), sorted(all));
        QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        w->findBar().textBox().clear();
        QCOMPARE(shownTitles(*w).size(), 6);
        QCOMPARE(w->songs().markedCount(), std::size_t(1));
    }

    // The keyboard alone: sort, into the rows from the text box, the
    // popup from the bar, typing in the list to find.
    void theKeyboardAlone()
    {
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QVERIFY(w);
        ListView1& list = w->listView();
        list.setFocus();
        // Alt with a digit sorts by the column of that number. Columns count from 1 on the
        // keyboard and from 0 in sortKey(), so Alt+5 gives 4. The same key again turns the order
        // round, between 0 and 1.
        QTest::keyClick(&list, Qt::Key_5, Qt::AltModifier); // LV, as its header's click
        QCOMPARE(list.sortKey(), 4);
        const int order = list.sortOrder();
        QTest::keyClick(&list, Qt::Key_5, Qt::AltModifier);
        QCOMPARE(list.sortOrder(), 1 - order);
        QTest::keyClick(&list, Qt::Key_1, Qt::AltModifier);
        QCOMPARE(list.sortKey(), 0);

        // A letter typed in the list opens the bar with it.
        QTest::keyClicks(&list, QStringLiteral("r"));
        QVERIFY(w->findBar().isVisible());
        QCOMPARE(w->findBar().textBox().text(), QStringLiteral("r"));
        QVERIFY(w->findBar().textBox().hasFocus());
        QTest::keyClicks(&w->findBar().textBox(), QStringLiteral("ose"));
        QCOMPARE(shownTitles(*w), QStringList({QStringLiteral("Rose")}));

        // Down and Enter go on to the rows; Space there marks.
        QTest::keyClick(&w->findBar().textBox(), Qt::Key_Down);
        QVERIFY(list.hasFocus());
        QCOMPARE(list.currentIndex().row(), 0);
        QTest::keyClick(&list, Qt::Key_Space);
        QCOMPARE(markedTitles(*w), QStringList({QStringLiteral("Rose")}));
        w->findBar().textBox().setFocus();
        QTest::keyClick(&w->findBar().textBox(), Qt::Key_Return);
        QVERIFY(list.hasFocus());

        // The Menu key and Shift+F10 in the bar: the list's popup.
        w->findBar().textBox().setFocus();
        // The popup can be asked for in three ways: the Menu key, Shift+F10, and the context menu
        // event a platform may send for the keyboard. Each has to open it once, hence the count of
        // 3.
        QTest::keyClick(&w->findBar().textBox(), Qt::Key_Menu);
        QTest::keyClick(&w->findBar().textBox(), Qt::Key_F10, Qt::ShiftModifier);
        const QPoint at(1, 1);
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at,
                                  w->findBar().textBox().mapToGlobal(at));
        QApplication::sendEvent(&w->findBar().textBox(), &request);
        QCOMPARE(dialogs.count(QStringLiteral("popup")), 3);
        QCOMPARE(dialogs.lastPopupItems.first(), QStringLiteral("違うﾌｧｲﾙ読み込み"));
        // So on each of its buttons, reached with Tab, whose own keys
        // these are not.
        for (QToolButton* button :
             {&w->findBar().markedOnlyButton(), &w->findBar().markAllButton(),
              &w->findBar().unmarkAllButton(), &w->findBar().typingFindsButton(),
              &w->findBar().closeButton()}) {
            // The count goes on growing across the loop, so each button is measured against the
            // number before it: three more popups, one for each way of asking.
            const int before = dialogs.count(QStringLiteral("popup"));
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Menu);
            QTest::keyClick(button, Qt::Key_F10, Qt::ShiftModifier);
            QContextMenuEvent onButton(QContextMenuEvent::Keyboard, at, button->mapToGlobal(at));
            QApplication::sendEvent(button, &onButton);
            QCOMPARE(dialogs.count(QStringLiteral("popup")), before + 3);
        }
        QVERIFY(w->findBar().isVisible());
        // Those keys opened popups and nothing else: the close button did not close the bar, and
        // the marked-only button was not switched on.
        QVERIFY(!w->findBar().markedOnlyButton().isChecked());

        // Turned off, a letter goes to the list's own search again.
        w->findBar().typingFindsButton().click();
        list.setFocus();
        // The box still holds "rose" from before and the focus stays in the list, so the "x"
        // neither reached the query nor moved the user.
        QTest::keyClicks(&list, QStringLiteral("x"));
        QCOMPARE(w->findBar().textBox().text(), QStringLiteral("rose"));
        QVERIFY(list.hasFocus());
    }

    // Japanese is typed through an input method, which hands over the
    // composed text, not keys: it opens the bar as a typed letter does,
    // rather than jumping to a row that starts with it.
    void textFromAnInputMethodOpensTheBar()
    {
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QVERIFY(w);
        ListView1& list = w->listView();
        list.setFocus();
        list.setCurrentIndex(list.model()->index(0, 0));
        // Asks the list what a platform asks a focused widget before it lets an input method
        // compose there. The answer has to follow the typing-finds button, since composed text is
        // of use to the list while that is on.
        const auto inputMethodEnabled = [&list] {
            QInputMethodQueryEvent query(Qt::ImEnabled);
            QApplication::sendEvent(&list, &query);
            return query.value(Qt::ImEnabled).toBool();
        };
        QVERIFY(inputMethodEnabled());
        // Text still being composed has not been committed, so the bar must stay closed until the
        // user accepts it.
        QInputMethodEvent composing(QStringLiteral("さく"), {});
        QApplication::sendEvent(&list, &composing);
        QVERIFY(!w->findBar().isVisible());
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("さくら"));
        QApplication::sendEvent(&list, &committed);
        QVERIFY(w->findBar().isVisible());
        QCOMPARE(w->findBar().textBox().text(), QStringLiteral("さくら"));
        QVERIFY(w->findBar().textBox().hasFocus());
        QCOMPARE(list.songModel().markedCount(), std::size_t(0));

        // Space with nothing composed comes as a space of the input
        // method's own, and marks as Space does.
        list.setFocus();
        // A full-width space and an ordinary one, both arriving as committed text. Each toggles
        // the mark on the current row, so the pair ends with none; the single one sent after the
        // loop shows that they do mark and were not merely ignored.
        for (const QString& space : {QStringLiteral("\u3000"), QStringLiteral(" ")}) {
            QInputMethodEvent spaced;
            spaced.setCommitString(space);
            QApplication::sendEvent(&list, &spaced);
        }
        QCOMPARE(list.songModel().markedCount(), std::size_t(0)); // on, then off again
        QInputMethodEvent spaced;
        spaced.setCommitString(QStringLiteral("\u3000"));
        QApplication::sendEvent(&list, &spaced);
        QCOMPARE(markedTitles(*w).size(), 1);
        // The spaces went to the marks and were not added to the query.
        QCOMPARE(w->findBar().textBox().text(), QStringLiteral("さくら"));

        // With 入力検索 off the list's own jump to a row comes back.
        w->findBar().typingFindsButton().click();
        w->closeFindBar();
        QVERIFY(!inputMethodEnabled());
        // Closing the bar brought all six rows back, so Lily is at row 3 in load order, and the
        // committed "L" jumps to it without opening the bar.
        QInputMethodEvent again;
        again.setCommitString(QStringLiteral("L"));
        QApplication::sendEvent(&list, &again);
        QVERIFY(!w->findBar().isVisible());
        QCOMPARE(list.currentIndex().row(), 3); // Lily
    }

    // Undo has to remember songs and not row numbers. Lily is clicked at row 3 and サクラ at row 0;
    // sorted by level descending, Lily is at row 1 and サクラ at row 3, so an undo that went by
    // number would touch the wrong songs.
    void undoAfterAClickFindsTheRowAfterASort()
    {
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QAbstractItemModelTester tester(w->listView().model());
        QVERIFY(w);
        clickRow(*w, 3);             // Lily
        clickRow(*w, 0);             // サクラ
        w->ListView1_ColumnClick(5); // by level: the rows move
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(markedTitles(*w), QStringList({"Lily"}));
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(markedTitles(*w), QStringList());
        // An undo with nothing left to undo must change nothing, and the steps undone before it
        // must still be there to redo.
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier); // nothing left
        QTest::keyClick(w.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(markedTitles(*w), QStringList({"Lily"}));
        // Ctrl+Shift+Z redoes, as Ctrl+Y does. サクラ returns although it is no longer at the row
        // where it was clicked.
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(markedTitles(*w).size(), 2);
        QVERIFY(markedTitles(*w).contains(QStringLiteral("サクラ")));

        // With the text box of the bar focused the keys still undo marks.
        find(*w, QStringLiteral("Lily"));
        QVERIFY(w->findBar().textBox().hasFocus());
        // A line edit has an undo of its own on this key. The marks have to get it instead, and
        // the query must stay as it is.
        QTest::keyClick(&w->findBar().textBox(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(markedTitles(*w), QStringList({"Lily"}));
        QCOMPARE(w->findBar().textBox().text(), QStringLiteral("Lily"));
    }

    // The keys change what the cells show, the order by the title and what
    // the bar finds; marks stay, and the list written is the loaded bytes.
    void encodingKeysChangeTheShownTextOnly()
    {
        const QByteArray korean("\xC7\xD1\xB1\xB9\xBE\xEE"); // 한국어 in EUC-KR
        const RawRecord koreanRecord = RawRecord().title(korean).flags(0).level(1).bpm(150);
        const QString db = path(QStringLiteral("foreign.sdb"));
        QVERIFY(writeFile(
            db,
            joined({song("Rose", 2), koreanRecord,
                    RawRecord().title(QStringLiteral("日本語").toUtf8()).flags(0).level(3).bpm(150),
                    song(QStringLiteral("曲名"), 4)})));
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, db);
        QVERIFY(w);
        QAbstractItemModelTester tester(w->listView().model());
        // The bytes are not valid UTF-8, so they are read as CP932: five of them are half-width
        // kana, and the last starts a two-byte character that has no second byte, which shows as
        // U+FFFD.
        const QString kana = QStringLiteral("ﾇﾑｱｹｾ\uFFFD");
        QCOMPARE(shownTitles(*w),
                 QStringList({"Rose", kana, QStringLiteral("日本語"), QStringLiteral("曲名")}));
        clickRow(*w, 1);
        w->ListView1_ColumnClick(1); // by title, descending
        QCOMPARE(shownTitles(*w),
                 QStringList({kana, QStringLiteral("曲名"), QStringLiteral("日本語"), "Rose"}));

        // Each press goes on to the next encoding tried between UTF-8 and CP932, and opens the bar
        // to say which. UTF-8 still comes first, so 日本語 reads the same, while the other two
        // Japanese and Korean titles are read as CP949.
        QTest::keyClick(w.get(), Qt::Key_E, Qt::ControlModifier);
        QVERIFY(w->findBar().isVisible());
        QCOMPARE(w->findBar().announcement(),
                 QStringLiteral("文字コード: UTF-8 → CP949 (韓国語) → CP932"));
        // 曲名's bytes are valid CP949 too: the choice is the whole list's.
        QCOMPARE(shownTitles(*w), QStringList({QStringLiteral("한국어"), QStringLiteral("뗁뼹"),
                                               QStringLiteral("日本語"), "Rose"}));
        // The mark was set while the title showed as kana. It stays on the record, whose shown
        // title is now another.
        QCOMPARE(markedTitles(*w), QStringList({QStringLiteral("한국어")}));

        w->findBar().textBox().setText(QStringLiteral("한국"));
        QCOMPARE(shownTitles(*w), QStringList({QStringLiteral("한국어")}));
        // The query is run again on the newly decoded titles. Under GBK the same bytes give other
        // characters, so 한국 finds nothing, yet the typed text stays in the box.
        QTest::keyClick(&w->findBar().textBox(), Qt::Key_E, Qt::ControlModifier); // GBK
        QCOMPARE(w->findBar().announcement(),
                 QStringLiteral("文字コード: UTF-8 → GBK (簡体字中国語) → CP932"));
        QCOMPARE(shownTitles(*w), QStringList());
        QCOMPARE(w->findBar().textBox().text(), QStringLiteral("한국"));
        QTest::keyClick(&w->findBar().textBox(), Qt::Key_E, Qt::ControlModifier);
        // Ctrl+8 takes UTF-8 out of the chain. CP932 is then the one encoding left, and 日本語,
        // stored as UTF-8, no longer reads as itself.
        QTest::keyClick(&w->findBar().textBox(), Qt::Key_8, Qt::ControlModifier);
        QCOMPARE(w->findBar().announcement(), QStringLiteral("文字コード: CP932"));
        w->findBar().textBox().clear();
        QVERIFY(!shownTitles(*w).contains(QStringLiteral("日本語")));
        QCOMPARE(w->findBar().countsText(), QStringLiteral("表示 4 / 4 曲・マーク 1 曲"));

        const QString written = path(QStringLiteral("foreign.zjl"));
        dialogs.saveAnswers = {written};
        w->makee_Click();
        // Export writes the record's bytes as loaded. Had it encoded the shown text again, the
        // character shown as U+FFFD would have been lost.
        QCOMPARE(readFile(written), koreanRecord.bytes);
    }

    void continueASavedListAsOneStep_data()
    {
        QTest::addColumn<bool>("byDrop");
        QTest::newRow("Ctrl+L") << false;
        QTest::newRow("drop") << true;
    }

    void continueASavedListAsOneStep()
    {
        QFETCH(bool, byDrop);
        const QString list = path(QStringLiteral("saved.zjl"));
        // Iris and Rose are rows here; Tulip is not.
        QVERIFY(writeFile(list, joined({song("Iris", 4), song("Tulip"), song("Rose", 6)})));
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QAbstractItemModelTester tester(w->listView().model());
        QVERIFY(w);
        // Sets up one song for each part of the message: of the list's three, Rose gets a new
        // mark, Iris has one already and Tulip is not in the database. Lily is marked but not in
        // the list, and must be left alone.
        clickRow(*w, 5); // Iris, marked before
        clickRow(*w, 3); // Lily
        if (byDrop) {
            drop(*w, {list});
        } else {
            dialogs.openAnswers = {list};
            QTest::keyClick(w.get(), Qt::Key_L, Qt::ControlModifier);
            // The file dialog comes before the message, so it is the last entry but one. A drop
            // asks for no file and has no such entry.
            QCOMPARE(dialogs.log.at(dialogs.log.size() - 2), QStringLiteral("open:"));
        }
        QCOMPARE(dialogs.log.last(),
                 QStringLiteral("message:64:ＴＯＲＶＩＮ:リストの 3 曲のうち 1 曲をマークしました。"
                                "1 曲はマーク済みでした。1 曲はこのデータベースにありません。"));
        QCOMPARE(markedTitles(*w), QStringList({"Rose", "Lily", "Iris"}));
        // Continuing a list adds marks to the open database and does not become the open file.
        QCOMPARE(w->currentFile(), m_db);
        // The first undo takes away Rose, the one mark the list added; the second takes back the
        // click on Lily, made before it.
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(markedTitles(*w), QStringList({"Lily", "Iris"}));
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(markedTitles(*w), QStringList({"Iris"}));
    }

    // Each copy in the list marks one equal row; copies beyond the equal
    // rows, rows marked before and a cut-short tail are said in the same
    // message, and a count of nothing is not said. Several lists dropped at
    // once are one step and one message.
    void continueMessageCounts_data()
    {
        QTest::addColumn<QList<QByteArray>>("lists");
        QTest::addColumn<int>("markedBefore"); // rows clicked first, from the top
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QString>("message");
        const QByteArray rose = song("Rose", 6).bytes;
        const QByteArray lily = song("Lily", 5).bytes;
        const QByteArray iris = song("Iris", 4).bytes;
        const QByteArray tulip = song("Tulip").bytes;
        // The database has one Rose. The first copy marks it, and the other two find no equal row
        // left, so they are counted as not in the database.
        QTest::newRow("one row, three copies")
            << QList<QByteArray>{rose + rose + rose} << 0 << QStringList{"Rose"}
            << QStringLiteral("リストの 3 曲のうち 1 曲をマークしました。"
                              "2 曲はこのデータベースにありません。");
        QTest::newRow("all found")
            << QList<QByteArray>{rose + lily} << 0 << QStringList{"Rose", "Lily"}
            << QStringLiteral("リストの 2 曲のうち 2 曲をマークしました。");
        // Two whole records and 62 bytes more, fewer than the 219 of one song: the two are used
        // and the rest is reported and skipped.
        QTest::newRow("cut-short tail")
            << QList<QByteArray>{rose + lily + QByteArray(62, 'x')} << 0
            << QStringList{"Rose", "Lily"}
            << QStringLiteral("リストの 2 曲のうち 2 曲をマークしました。"
                              "最後の 62 バイトは 1 曲分に満たないため読み飛ばしました。");
        // The two clicks mark サクラ and Rose, so of the list's songs Rose counts as marked before
        // and Lily as new. サクラ is not in the list and appears in no count.
        QTest::newRow("marked before")
            << QList<QByteArray>{rose + lily} << 2 << QStringList{"サクラ", "Rose", "Lily"}
            << QStringLiteral("リストの 2 曲のうち 1 曲をマークしました。"
                              "1 曲はマーク済みでした。");
        // These three bytes stand for a list without songs. They must not be reported as a
        // cut-short record.
        QTest::newRow("a list with nothing marked")
            << QList<QByteArray>{"0\r\n"} << 0 << QStringList{}
            << QStringLiteral("このリストには曲がありません。");
        QTest::newRow("an empty file") << QList<QByteArray>{""} << 0 << QStringList{}
                                       << QStringLiteral("このリストには曲がありません。");
        QTest::newRow("two lists")
            << QList<QByteArray>{rose + tulip, iris + lily} << 0
            << QStringList{"Rose", "Lily", "Iris"}
            << QStringLiteral("リスト 2 件の 4 曲のうち 3 曲をマークしました。"
                              "1 曲はこのデータベースにありません。");
        // The second list repeats a song the first has just marked. The three songs give two
        // marks, and the repeat is in neither the "marked before" nor the "not in the database"
        // count; copies within a single list, as in the first row, are treated otherwise.
        QTest::newRow("two lists holding one row")
            << QList<QByteArray>{rose, rose + lily} << 0 << QStringList{"Rose", "Lily"}
            << QStringLiteral("リスト 2 件の 3 曲のうち 2 曲をマークしました。");
        QTest::newRow("two empty lists") << QList<QByteArray>{"0\r\n", ""} << 0 << QStringList{}
                                         << QStringLiteral("リスト 2 件には曲がありません。");
    }

    void continueMessageCounts()
    {
        QFETCH(QList<QByteArray>, lists);
        QFETCH(int, markedBefore);
        QFETCH(QStringList, marked);
        QFETCH(QString, message);
        QStringList paths;
        for (const QByteArray& bytes : lists) {
            // The number is taken before the path is added, so the files are saved0.zjl,
            // saved1.zjl and so on, in the order of the lists.
            paths << path(QStringLiteral("saved%1.zjl").arg(paths.size()));
            QVERIFY(writeFile(paths.back(), bytes));
        }
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QVERIFY(w);
        for (int row = 0; row < markedBefore; ++row)
            clickRow(*w, row);
        // Clicks made beforehand are steps of their own, so the stack is counted after them and
        // just the drop's share is looked at.
        const int steps = w->markHistory().stack().count();
        drop(*w, paths);
        QCOMPARE(dialogs.count(QStringLiteral("message:")), 1);
        QCOMPARE(dialogs.log.last(), QStringLiteral("message:64:ＴＯＲＶＩＮ:") + message);
        QCOMPARE(markedTitles(*w), marked);
        // One step however many lists were dropped, and none when no mark was added: an empty step
        // would make the user press Ctrl+Z once with nothing to see.
        QCOMPARE(w->markHistory().stack().count(), steps + (marked.size() > markedBefore ? 1 : 0));
    }

    // A list cut from the database itself holds the records as loaded:
    // tempos with a fraction, fields that begin with spaces.
    void aListCutFromTheDatabaseIsFound()
    {
        // Database and list are the same bytes, so each song has to find its row. Comparing
        // trimmed text would change the spaces in front, and rounding the tempo would lose the .5
        // and the .25; a negative tempo has to match as well.
        const QByteArray records =
            joined({song("Half").bpm(150.5f), song("Padded").artist("  artist").genre(" genre"),
                    song("Far").location("   songs\\far.bms").bpm(-7.25f)});
        const QString db = path(QStringLiteral("own.sdb"));
        const QString list = path(QStringLiteral("cut.zjl"));
        QVERIFY(writeFile(db, records));
        QVERIFY(writeFile(list, records));
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, db);
        QVERIFY(w);
        // Called directly, without the dialog or a drop, as the reading of the list is what
        // matters here.
        w->continueList(list);
        QCOMPARE(dialogs.log.last(), QStringLiteral("message:64:ＴＯＲＶＩＮ:リストの 3 曲のうち 3 "
                                                    "曲をマークしました。"));
        QCOMPARE(w->songs().markedCount(), std::size_t(3));
    }

    // After a sort the rows show in another order than they are stored: a
    // list still marks its rows, counts the one marked before, and its undo
    // takes back only the marks it made.
    void aListContinuedAfterASortUndoesAsOneStep()
    {
        const QString list = path(QStringLiteral("sorted.zjl"));
        QVERIFY(writeFile(
            list, joined({song("Iris", 4), song("Rose", 6), song("Lily", 5), song("Tulip")})));
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QVERIFY(w);
        clickRow(*w, 1); // Rose
        w->ListView1_ColumnClick(1);
        // Of the four songs Iris and Lily get new marks, Rose has one from the click and Tulip is
        // absent: 2 + 1 + 1. The list's order, the load order and the shown order all differ.
        w->continueList(list);
        QCOMPARE(dialogs.log.last(),
                 QStringLiteral("message:64:ＴＯＲＶＩＮ:リストの 4 曲のうち 2 曲をマークしました。"
                                "1 曲はマーク済みでした。1 曲はこのデータベースにありません。"));
        QCOMPARE(markedTitles(*w), QStringList({"Rose", "Lily", "Iris"})); // as shown
        w->markHistory().undo();
        // Rose was in the list but marked by hand before it, so undoing the list must not take its
        // mark.
        QCOMPARE(markedTitles(*w), QStringList({"Rose"}));
        w->markHistory().redo();
        QCOMPARE(markedTitles(*w), QStringList({"Rose", "Lily", "Iris"})); // as shown
    }

    void aSavedListThatCannotBeReadChangesNothing()
    {
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QVERIFY(w);
        clickRow(*w, 0);
        w->continueList(path(QStringLiteral("missing.zjl")));
        // Failures are logged with 48 where the counts have 64. The rest of the sentence is not
        // checked beyond the file's name.
        QVERIFY(dialogs.log.last().startsWith(QStringLiteral("message:48:")));
        QVERIFY(dialogs.log.last().contains(QStringLiteral("missing.zjl")));
        QCOMPARE(markedTitles(*w), QStringList({QStringLiteral("サクラ")}));
        // The one step is the click; a list that could not be read must not leave a step behind
        // it.
        QCOMPARE(w->markHistory().stack().count(), 1);
    }

    void markedOnlyShowsThePicks()
    {
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QAbstractItemModelTester tester(w->listView().model());
        QVERIFY(w);
        clickRow(*w, 4);
        clickRow(*w, 1);
        // Ctrl+M opens the bar as well as pressing its button, so that the reason rows are missing
        // can be seen. The picks come in row order, Rose first, though さくら3 was clicked first.
        QTest::keyClick(w.get(), Qt::Key_M, Qt::ControlModifier);
        QVERIFY(w->findBar().isVisible());
        QVERIFY(w->findBar().markedOnlyButton().isChecked());
        QCOMPARE(shownTitles(*w), QStringList({QStringLiteral("Rose"), QStringLiteral("さくら3")}));
        QCOMPARE(w->findBar().countsText(), QStringLiteral("表示 2 / 6 曲・マーク 2 曲"));
        // The query and marked-only both have to hold: サクラ and ｻｸﾗ2 match the word but have no
        // mark, and Rose has a mark but does not match.
        w->findBar().textBox().setText(QStringLiteral("ｻｸﾗ"));
        QCOMPARE(shownTitles(*w), QStringList({QStringLiteral("さくら3")}));
        w->findBar().textBox().clear();
        w->findBar().markedOnlyButton().click();
        QCOMPARE(shownTitles(*w).size(), 6);
        QTest::keyClick(w.get(), Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(shownTitles(*w).size(), 2);
        w->findBar().closeButton().click();
        QCOMPARE(shownTitles(*w).size(), 6);
    }

    // Marked-only keeps a row unmarked there in view, but marks changed
    // any other way (a saved list, an undo, a redo, a reload) show at once.
    void markedOnlyFollowsMarksMadeElsewhere_data()
    {
        // Steps are words that the test below turns into actions. They start from Rose and Lily
        // marked and marked-only on, and the list that "continue" reads holds Iris and Tulip.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("counts");
        // Rose is unmarked by the click and stays in view, so two rows are shown with one mark; a
        // slip can be put right by clicking the same row again.
        QTest::newRow("a click there stays in view")
            << QStringList{"click 0"} << QStringList{"Rose", "Lily"}
            << QStringLiteral("表示 2 / 6 曲・マーク 1 曲");
        QTest::newRow("every shown row unmarked there stays in view")
            << QStringList{"unmark shown"} << QStringList{"Rose", "Lily"}
            << QStringLiteral("表示 2 / 6 曲・マーク 0 曲");
        QTest::newRow("Ctrl+L") << QStringList{"continue"} << QStringList{"Rose", "Lily", "Iris"}
                                << QStringLiteral("表示 3 / 6 曲・マーク 3 曲");
        QTest::newRow("undo") << QStringList{"undo"} << QStringList{"Rose"}
                              << QStringLiteral("表示 1 / 6 曲・マーク 1 曲");
        QTest::newRow("undo, redo") << QStringList{"undo", "redo"} << QStringList{"Rose", "Lily"}
                                    << QStringLiteral("表示 2 / 6 曲・マーク 2 曲");
        // Rose, unmarked but kept in view, leaves as soon as the list adds its mark to Iris,
        // because that change filters the rows anew.
        QTest::newRow("a click there, then Ctrl+L")
            << QStringList{"click 0", "continue"} << QStringList{"Lily", "Iris"}
            << QStringLiteral("表示 2 / 6 曲・マーク 2 曲");
        // The other database holds Tulip, サクラ and Daisy and starts without marks. There the saved
        // list finds Tulip and not Iris, so one of three rows is shown.
        QTest::newRow("a reload, then Ctrl+L")
            << QStringList{"reload", "continue"} << QStringList{"Tulip"}
            << QStringLiteral("表示 1 / 3 曲・マーク 1 曲");
    }

    void markedOnlyFollowsMarksMadeElsewhere()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        QFETCH(QString, counts);
        const QString list = path(QStringLiteral("saved.zjl"));
        QVERIFY(writeFile(list, joined({song("Iris", 4), song("Tulip")})));
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QVERIFY(w);
        clickRow(*w, 1); // Rose
        clickRow(*w, 3); // Lily
        QTest::keyClick(w.get(), Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(shownTitles(*w), QStringList({"Rose", "Lily"}));
        for (const QString& step : steps) {
            // "click " is six characters long, so what follows from index 6 is the row.
            if (step.startsWith(QLatin1String("click")))
                clickRow(*w, step.mid(6).toInt());
            else if (step == QLatin1String("continue"))
                w->continueList(list);
            else if (step == QLatin1String("unmark shown"))
                QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
            else if (step == QLatin1String("undo"))
                QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
            else if (step == QLatin1String("redo"))
                QTest::keyClick(w.get(), Qt::Key_Y, Qt::ControlModifier);
            else {
                // Reached by "reload", and by a step whose word is not known above. The marks are
                // unsaved, so the window asks before it opens another database, and the answer has
                // to be waiting.
                dialogs.unsavedAnswers = {UnsavedMarks::Discard};
                drop(*w, {m_other});
            }
        }
        QVERIFY(w->findBar().markedOnlyButton().isChecked());
        QCOMPARE(shownTitles(*w), shown);
        QCOMPARE(w->findBar().countsText(), counts);
    }

    void closingTheBarEndsMarkedOnly_data()
    {
        QTest::addColumn<bool>("byEsc"); // else the close button
        QTest::newRow("Esc") << true;
        QTest::newRow("close button") << false;
    }

    void closingTheBarEndsMarkedOnly()
    {
        QFETCH(bool, byEsc);
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QAbstractItemModelTester tester(w->listView().model());
        QVERIFY(w);
        clickRow(*w, 1);
        QTest::keyClick(w.get(), Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(shownTitles(*w), QStringList({QStringLiteral("Rose")}));
        if (byEsc)
            QTest::keyClick(&w->findBar().textBox(), Qt::Key_Escape);
        else
            w->findBar().closeButton().click();
        QVERIFY(!w->findBar().isVisible());
        QCOMPARE(shownTitles(*w).size(), 6);
        // Opened again, the bar must not bring marked-only back with it: all six rows show, while
        // the mark itself is still there.
        QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w->findBar().isVisible());
        QVERIFY(!w->findBar().markedOnlyButton().isChecked());
        QCOMPARE(shownTitles(*w).size(), 6);
        QCOMPARE(w->findBar().countsText(), QStringLiteral("表示 6 / 6 曲・マーク 1 曲"));
    }

    void aReloadKeepsTheQueryAndStartsANewHistory_data()
    {
        QTest::addColumn<bool>("byDrop");
        QTest::newRow("違うﾌｧｲﾙ読み込み") << false;
        QTest::newRow("drop") << true;
    }

    void aReloadKeepsTheQueryAndStartsANewHistory()
    {
        QFETCH(bool, byDrop);
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QAbstractItemModelTester tester(w->listView().model());
        QVERIFY(w);
        clickRow(*w, 0);
        find(*w, QStringLiteral("サクラ"));
        // The clicked サクラ is an unsaved mark, so both ways of loading another file ask first;
        // without Discard the reload could not go on.
        dialogs.unsavedAnswers = {UnsavedMarks::Discard};
        if (byDrop) {
            drop(*w, {m_other});
        } else {
            dialogs.openAnswers = {m_other};
            w->filee_Click();
        }
        QCOMPARE(w->currentFile(), m_other);
        QCOMPARE(w->songs().recordCount(), std::size_t(3));
        // The query stays in the box and is applied to the new rows, of which サクラ is the one that
        // matches. The song of the same title is a different record here and carries no mark over.
        QCOMPARE(shownTitles(*w), QStringList({QStringLiteral("サクラ")}));
        QCOMPARE(w->findBar().countsText(), QStringLiteral("表示 1 / 3 曲・マーク 0 曲"));
        // The old steps are about records of the database that was closed, so none may be left to
        // undo on the new one.
        QVERIFY(!w->markHistory().stack().canUndo());
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(markedTitles(*w), QStringList());
    }

    // A drop the window does not take is said in one line, and changes
    // nothing; what is not a local file is not taken at all.
    void dropsThatAreNotTaken_data()
    {
        QTest::addColumn<QStringList>("files"); // names in the folder; an URL as it is
        QTest::addColumn<QString>("message");   // empty: the drop is not taken
        QTest::newRow("another kind")
            << QStringList{"notes.txt"}
            << QStringLiteral("「%1」はデータベース (.sdb) でもジュー"
                              "クボックスリスト (.zjl) でもないため開けません。");
        QTest::newRow("a list and another kind")
            << QStringList{"saved.zjl", "notes.txt"}
            << QStringLiteral("「%1」はデータベース (.sdb) でもジュークボックスリスト (.zjl) "
                              "でもないため開けません。");
        // Has no %1, so the arg() in the test puts no path into it and the text stays as it is.
        const QString one =
            QStringLiteral("データベース (.sdb) は 1 つだけ、ジュークボックスリスト (.zjl) "
                           "とは別に落としてください。");
        QTest::newRow("two databases") << QStringList{"main.sdb", "other.sdb"} << one;
        QTest::newRow("a database and a list") << QStringList{"other.sdb", "saved.zjl"} << one;
        QTest::newRow("a web address") << QStringList{"https://example.org/a.zjl"} << QString();
    }

    void dropsThatAreNotTaken()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, message);
        QVERIFY(writeFile(path(QStringLiteral("saved.zjl")), song("Rose", 6).bytes));
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QVERIFY(w);
        clickRow(*w, 0);
        QMimeData data;
        QList<QUrl> urls;
        // A colon tells a web address from a plain name; names are made into paths in the test's
        // folder.
        for (const QString& file : files)
            urls << (file.contains(u':') ? QUrl(file) : QUrl::fromLocalFile(path(file)));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        // Cleared first, so that an accepted event can only be the window's own doing.
        enter.setAccepted(false);
        QApplication::sendEvent(w.get(), &enter);
        // The window accepts local files it cannot use, because it has to receive the drop to be
        // able to say what is wrong with it. The web address is refused at the enter, with no
        // message.
        QCOMPARE(enter.isAccepted(), !message.isEmpty());
        if (enter.isAccepted()) {
            QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(w.get(), &dropped);
            // The whole log is compared, so the one message is also the only dialog since the
            // window was made: no question about the marked song and no second line.
            QCOMPARE(dialogs.log, QStringList{QStringLiteral("message:48:ＴＯＲＶＩＮ:") +
                                              message.arg(path(QStringLiteral("notes.txt")))});
        }
        QCOMPARE(w->currentFile(), m_db);
        QCOMPARE(markedTitles(*w), QStringList({QStringLiteral("サクラ")}));
    }

    // However long the counts and the news, and however narrow the window,
    // the text box keeps room to type; the lines are cut with "…" and say
    // the whole in their tooltip. Nothing of the bar lies over anything else
    // or past its edge, and a button shows its whole name or gives way
    // (those whose work a key also does first); only where the text box and
    // the close button alone do not fit does the text box get narrower.
    void theTextBoxKeepsItsWidth_data()
    {
        // The flag says whether the width leaves the text box its full room. Below 300 it may be
        // narrower, and the two lines may be hidden, but the box and the close button must still
        // be there.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("roomToType");
        QTest::newRow("tiny") << 60 << false;
        QTest::newRow("very small") << 120 << false;
        QTest::newRow("small") << 200 << false;
        QTest::newRow("narrow") << 300 << true;
        QTest::newRow("some buttons") << 400 << true;
        QTest::newRow("half") << 450 << true;
        QTest::newRow("nearly") << 560 << true;
        QTest::newRow("as it opens") << 667 << true;
    }

    void theTextBoxKeepsItsWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, roomToType);
        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QVERIFY(w);
        // Made narrow before the bar opens; made wide again below, with it open.
        w->resize(width, w->height());
        QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
        FindBar& bar = w->findBar();
        const QString news = QStringLiteral("文字コード: UTF-8 → CP949 (韓国語) → CP932、"
                                            "表示のみ。書き出すバイトは読み込んだとおりです");
        bar.showCounts(1000000, 1000000, 1000000);
        bar.announce(news);
        // Lets pending layout work run, so that the sizes read below belong to the new texts.
        QApplication::processEvents();
        QCOMPARE(bar.width(), w->width());
        // Twelve full-width characters in the box's own font, so the measure follows the font of
        // the machine that runs the test.
        const int room = bar.textBox().fontMetrics().horizontalAdvance(u'曲') * 12;
        if (roomToType)
            QVERIFY2(bar.textBox().width() >= room,
                     qPrintable(QString::number(bar.textBox().width())));
        QVERIFY(bar.textBox().isVisible() && bar.textBox().width() > 0);
        QVERIFY(bar.closeButton().isVisible());

        // Direct children alone: a widget inside the text box would lie over its parent by design
        // and be taken for an overlap.
        const QList<QWidget*> parts =
            bar.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* part : parts) {
            if (!part->isVisible())
                continue;
            const QRect at = part->geometry();
            QVERIFY2(bar.rect().contains(at), qPrintable(part->accessibleName()));
            // The width a button asks for is the one that shows its whole name. It has that width
            // or is hidden, and is not squeezed in between.
            if (auto* button = qobject_cast<QToolButton*>(part))
                QCOMPARE(at.width(), button->sizeHint().width());
            for (QWidget* other : parts) {
                if (other != part && other->isVisible())
                    QVERIFY2(!at.intersects(other->geometry()),
                             qPrintable(QStringLiteral("%1 over %2")
                                            .arg(part->metaObject()->className(),
                                                 other->metaObject()->className())));
            }
        }
        // The buttons give way in one order: a shown one has all after it.
        const QList<QToolButton*> givingWay{&bar.unmarkAllButton(), &bar.markAllButton(),
                                            &bar.markedOnlyButton(), &bar.typingFindsButton()};
        // A shown button requires the next one to be shown, so unmarkAllButton goes first and
        // typingFindsButton last. Hidden, hidden, shown, shown is right; shown, hidden is not.
        for (qsizetype i = 1; i < givingWay.size(); ++i)
            QVERIFY(!givingWay[i - 1]->isVisible() || givingWay[i]->isVisible());
        if (width >= 667) {
            for (QToolButton* button : givingWay)
                QVERIFY(button->isVisible());
        }

        for (ElidedLabel* line : {&bar.countsLabel(), &bar.announcementLabel()}) {
            // Where there is room to type, both lines have to be visible; in the narrower widths a
            // hidden line is accepted and passed over.
            QVERIFY(line->isVisible() || !roomToType);
            if (!line->isVisible())
                continue;
            QVERIFY(line->geometry().right() < bar.width());
            const bool cut = line->shownText() != line->text();
            QVERIFY(!cut || line->shownText().endsWith(u'…'));
            // The tooltip is there exactly when the line is cut. Over a whole line it would just
            // repeat what can be read already.
            QCOMPARE(line->toolTip(), cut ? line->text() : QString());
        }
        // The accessors give the whole text even where the label shows a part of it, so other
        // tests can compare them at whatever width the window has.
        QCOMPARE(bar.countsText(), QStringLiteral("表示 1000000 / 1000000 曲・マーク 1000000 曲"));
        QCOMPARE(bar.announcement(), news);
        // At this width the news cannot fit, which makes sure that the checks on a cut line above
        // have been put to use.
        if (width == 300)
            QVERIFY(bar.announcementLabel().shownText() != news);

        // Wide again, every button is back, and the text box has its room.
        w->resize(1600, w->height());
        QApplication::processEvents();
        for (QToolButton* button : givingWay)
            QVERIFY(button->isVisible());
        QVERIFY(bar.countsLabel().isVisible() && bar.announcementLabel().isVisible());
        QVERIFY(bar.textBox().width() >= room);
    }

    // A line given the room it asks for shows its text whole, without a
    // tooltip, and so do both lines of a bar in a wide window: whole-pixel
    // widths round a text's exact width down.
    void aLineWithItsRoomShowsItWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("encodings") << QStringLiteral("文字コード: UTF-8 → CP949 (韓国語) → CP932");
        QTest::newRow("counts") << QStringLiteral("表示 8 / 8 曲・マーク 0 曲");
        QTest::newRow("latin") << QStringLiteral("lv:10-12 bpm:>=170 genre:trance");
        QTest::newRow("half-width kana") << QStringLiteral("ｻｸﾗﾋﾞｰﾄ･ﾗﾝﾅｰ");
    }

    void aLineWithItsRoomShowsItWhole()
    {
        QFETCH(QString, text);
        ElidedLabel line;
        line.setText(text);
        // Takes exactly the size the label asks for, with no pixel to spare, where a width rounded
        // down would cut the last character.
        line.resize(line.sizeHint());
        QCOMPARE(line.shownText(), text);
        QCOMPARE(line.toolTip(), QString());

        ScriptedDialogs dialogs;
        const auto w = shownWindow(dialogs, m_db);
        QVERIFY(w);
        QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
        FindBar& bar = w->findBar();
        bar.announce(text);
        // The same text again inside the laid-out bar, where the width comes from the layout and
        // not from the label's own hint.
        w->resize(1600, w->height());
        QApplication::processEvents();
        QCOMPARE(bar.announcementLabel().shownText(), text);
        QCOMPARE(bar.countsLabel().shownText(), bar.countsText());
    }

    void announcementsShowInTheBar()
    {
        // A bar on its own, with no window around it and not shown: the announcement can be read
        // back all the same.
        FindBar bar;
        bar.announce(QStringLiteral("表示の文字コード: UTF-8"));
        QCOMPARE(bar.announcement(), QStringLiteral("表示の文字コード: UTF-8"));
    }
};

// Makes a QApplication, which the widgets need; the platform also has to report windows as
// exposed, or shownWindow() gives back null.
QTEST_MAIN(TestFindBar)
#include "tst_find_bar.moc"
