/*
 * Works the difficulty table dialog inside a real main window, with scripted answers in place of
 * file dialogs and, in all but one test, of fetches. Before each test init writes a small database
 * and assembles m_table, whose entries cover the found, ambiguous and missing cases. A test queues
 * answers on the source, opens the dialog, and reads the outcome through helpers that turn levels,
 * shown rows and marks into string lists. Fetching and matching finish on later turns of the event
 * loop, so tests wait until isBusy is false before they compare counts.
 */
#include "fetch/table_source.h"
#include "songdata/tables/table_document.h"
#include "tests/record_fixture.h"
#include "tests/scripted_dialogs.h"
#include "ui/find_bar.h"
#include "ui/form1.h"
#include "ui/mark_history.h"
#include "ui/table_dialog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <deque>
#include <memory>

// A table source that answers from a script, one answer per fetch, on the
// next turn of the event loop; with hold set it answers only when cancelled.
class ScriptedTableSource final : public TableSource
{
public:
    // Taken from the front, so tests queue them in the order of their fetches. With none left, a
    // fetch answers with an empty FetchedTable.
    std::deque<FetchedTable> answers;
    // Gets the address at the start of fetch, before any answer, so a test can check it without
    // waiting.
    QStringList asked;
    bool hold = false;

    // The zero timer puts the answer after fetch has returned, as a real source would, so the
    // dialog has to pass through its busy state. The source is the timer's context object, so no
    // answer comes once it is destroyed.
    void fetch(const QString& address) override
    {
        asked << address;
        m_running = true;
        Q_EMIT progress(Page, 0, -1);
        if (hold)
            return;
        QTimer::singleShot(0, this, [this] {
            FetchedTable answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            // Cleared before the signal, so that a slot asking isFetching, or starting the next
            // fetch, finds this one finished.
            m_running = false;
            Q_EMIT fetched(answer);
        });
    }
    // Answers from within the call, unlike fetch, so a test can look at the result right after it
    // presses Cancel. The early return also guards asked.back(): a running fetch has put at least
    // one address there.
    void cancel() override
    {
        if (!m_running)
            return;
        m_running = false;
        FetchedTable cancelled;
        cancelled.problem = {TableError::Cancelled, asked.back(), {}, {}};
        Q_EMIT fetched(cancelled);
    }
    bool isFetching() const override { return m_running; }

private:
    bool m_running = false;
};

namespace {

// Lets the JSON below be written without escaped quotes. Every apostrophe is turned, so none can
// stand inside a title or a name.
QByteArray withQuotes(QByteArray json)
{
    return json.replace('\'', '"');
}

RawRecord chart(const QByteArray& title, const QByteArray& artist, const QByteArray& location)
{
    RawRecord r;
    r.title(title).artist(artist).genre("g").location(location).flags(0).level(1).bpm(120);
    return r;
}

} // namespace

// The difficulty table dialog offscreen, with scripted dialogs and a
// scripted table source: Ctrl+T, drops, the levels' counts, marking the
// checked levels as one undo step, review in the find bar, the CSV of
// missing charts, failures and cancelling.
class TestTableDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
    const QByteArray m_chart = "#TITLE Twin\n#PLAYLEVEL 7\n";
    // Built anew by init. Tests push copies of it, so what a source does with its answer does not
    // reach back here.
    FetchedTable m_table;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    // The source is set before the load, so the window has it from the start; with null it keeps
    // its own. The window works with references to both objects, so callers declare them before it
    // and they outlive it. Returns null when the window does not show in time, which callers must
    // check.
    std::unique_ptr<Form1> shownWindow(ScriptedDialogs& dialogs, ScriptedTableSource* source)
    {
        auto w = std::make_unique<Form1>(dialogs);
        if (source != nullptr)
            w->setTableSource(*source);
        w->Form_Load(m_db);
        // Stopped so that it cannot fire in the middle of a test and change what is being
        // compared.
        w->timer().stop();
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        return w;
    }

    // Goes through the song list by row, so the titles come in the list's current order and not in
    // the order they were marked.
    static QStringList markedTitles(Form1& w)
    {
        QStringList titles;
        for (std::size_t row = 0; row < w.songs().recordCount(); ++row) {
            if (w.songs().isMarked(row))
                titles << w.songs().cell(row, cell::Title).trimmed();
        }
        return titles;
    }

    // Asks the view's model and not songs(), because a review in the find bar narrows the rows the
    // model shows.
    static QStringList shownTitles(Form1& w)
    {
        QStringList titles;
        const QAbstractItemModel& model = *w.listView().model();
        for (int row = 0; row < model.rowCount(); ++row)
            titles << model.index(row, 0).data().toString().trimmed();
        return titles;
    }

    // Each level as "name entries/found/ambiguous/missing", checked or not.
    static QStringList levelLines(TableDialog& d)
    {
        QStringList lines;
        for (int i = 0; i < d.levelList().topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = d.levelList().topLevelItem(i);
            lines << QStringLiteral("%1 %2/%3/%4/%5")
                         .arg(item->text(0), item->text(1), item->text(2), item->text(3),
                              item->text(4));
        }
        return lines;
    }

    // Takes the level's place in the list, counted from 0, not its name: 0 is ☆1 in m_table.
    static void check(TableDialog& d, int level)
    {
        d.levelList().topLevelItem(level)->setCheckState(0, Qt::Checked);
    }

    // Sends the drag first and the drop only when the drag was accepted, as the platform does. The
    // result tells whether the window took the drag, not what it then did with the drop.
    static bool dropOn(Form1& w, const QUrl& url)
    {
        QMimeData data;
        data.setUrls({url});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&w, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&w, &dropped);
        return true;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("copy/songs")));
        // Just one of the two Twin charts exists on disk. Its checksum is the one the table gives,
        // so row 3 can be confirmed once the charts box leads to this folder.
        QVERIFY(writeFile(path(QStringLiteral("copy/songs/twin2.bms")), m_chart));
        m_db = path(QStringLiteral("library.sdb"));
        // Load order: Alpha, Twin, Beta, Twin, Alone.
        QVERIFY(writeFile(m_db, joined({chart("Alpha", "Maker", "D:\\BMS\\songs\\alpha.bms"),
                                        chart("Twin", "Maker", "D:\\BMS\\songs\\twin1.bms"),
                                        chart("Beta", "Other", "D:\\BMS\\songs\\beta.bms"),
                                        chart("Twin", "Maker", "D:\\BMS\\songs\\twin2.bms"),
                                        chart("Alone", "X", "D:\\BMS\\songs\\alone.bms")})));
        const QByteArray md5 = QCryptographicHash::hash(m_chart, QCryptographicHash::Md5).toHex();
        TableHeader header;
        header.name = QStringLiteral("Invented");
        header.symbol = QStringLiteral("☆");
        header.levelOrder = {QStringLiteral("1"), QStringLiteral("2")};
        // Clears what the test before left, its problem included, before the new table goes in.
        m_table = {};
        // Level 1 has one entry of each kind: Alpha is found, Twin fits two rows and Gone fits
        // none. In level 2 Beta is found, and Alone is ambiguous because it names no artist. That
        // makes the counts 3/1/1/1 and 2/1/1/0 that the tests expect.
        m_table.table = assembleTable(
            header, readTableDocument(
                        withQuotes("[{'level': 1, 'title': 'Alpha', 'artist': 'Maker'},"
                                   "{'level': 1, 'title': 'Twin', 'artist': 'Maker', 'md5': '" +
                                   md5 +
                                   "'},"
                                   "{'level': 1, 'title': 'Gone', 'artist': 'Z', 'url': 'u'},"
                                   "{'level': 2, 'title': 'Beta', 'artist': 'Other'},"
                                   "{'level': 2, 'title': 'Alone'}]"))
                        .entries);
    }

    void ctrlTOpensTheDialog()
    {
        ScriptedDialogs dialogs;
        ScriptedTableSource source;
        const auto w = shownWindow(dialogs, &source);
        QVERIFY(w);
        QVERIFY(w->tableDialog() == nullptr); // nothing of it as the window starts
        QTest::keyClick(w.get(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(w->tableDialog() != nullptr);
        QVERIFY(w->tableDialog()->isVisible());
        // Opening the dialog by itself asks for nothing, and with no level to check there is
        // nothing to mark.
        QVERIFY(source.asked.isEmpty());
        QVERIFY(!w->tableDialog()->markButton().isEnabled());
        QVERIFY(dialogs.log.isEmpty());
    }

    void marksTheCheckedLevelsAsOneStep()
    {
        ScriptedDialogs dialogs;
        ScriptedTableSource source;
        source.answers.push_back(m_table);
        const auto w = shownWindow(dialogs, &source);
        QVERIFY(w);
        w->listView().songModel().toggleMark(ShownRow{2}); // Beta, marked by hand
        QTest::keyClick(w.get(), Qt::Key_T, Qt::ControlModifier);
        TableDialog& d = *w->tableDialog();
        d.addressBox().setText(QStringLiteral("https://example.invalid/table/"));
        QTest::mouseClick(&d.fetchButton(), Qt::LeftButton);
        // The click only starts the fetch. The counts are complete once the answer has come and
        // the entries have been matched, and both belong to the busy time.
        QTRY_VERIFY(!d.isBusy());
        QCOMPARE(source.asked, QStringList({"https://example.invalid/table/"}));
        // Japanese text separates with "・", as the find bar's counts do.
        QCOMPARE(d.titleText(), QStringLiteral("Invented (☆)・5 譜面"));
        QCOMPARE(d.statusText(), QStringLiteral("5 譜面のうち あり 2・複数候補 2・なし 1"));
        QCOMPARE(levelLines(d), QStringList({"☆1 3/1/1/1", "☆2 2/1/1/0"}));

        check(d, 0);
        QVERIFY(d.markButton().isEnabled());
        QTest::mouseClick(&d.markButton(), Qt::LeftButton);
        // Alpha found; the two charts of Twin are not marked without a say.
        QCOMPARE(markedTitles(*w), QStringList({"Alpha", "Beta"}));
        QVERIFY(
            d.statusText().contains(QStringLiteral("候補が複数ある 1 譜面はマークしていません")));

        // The library's charts, copied here, settle Twin.
        d.chartsBox().setText(QStringLiteral("d:\\bms=") + path(QStringLiteral("copy")));
        // setText does not emit editingFinished, which a user's Enter or leaving the box would, so
        // the signal is sent by hand to make the dialog take the new folders.
        QMetaObject::invokeMethod(&d.chartsBox(), "editingFinished");
        QTRY_VERIFY(!d.isBusy());
        QCOMPARE(levelLines(d), QStringList({"☆1 3/2/0/1", "☆2 2/1/1/0"}));
        // Level 0 stays checked, so the next click covers both levels. Alpha and Beta are marked
        // already and Alone is ambiguous, which leaves Twin as the one new mark and the one thing
        // the first undo takes back.
        check(d, 1);
        QTest::mouseClick(&d.markButton(), Qt::LeftButton);
        QCOMPARE(markedTitles(*w), QStringList({"Alpha", "Beta", "Twin"}));
        QCOMPARE(w->songs().isMarked(3), true); // the Twin at twin2.bms

        // One step per click; the undo leaves Beta, marked before, alone.
        w->activateWindow();
        // The dialog was in front until now; the key is sent once the main window is active, so
        // that its undo shortcut can take effect.
        QTRY_VERIFY(w->isActiveWindow());
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(markedTitles(*w), QStringList({"Alpha", "Beta"}));
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(markedTitles(*w), QStringList({"Beta"}));
    }

    // The keyboard alone: Enter in the address box fetches and opens no
    // file dialog, Enter on a command presses it, and Enter anywhere else
    // fetches nothing again (a fetch there used to throw the checked
    // levels away).
    // A part of the chart-folders box that is not PREFIX=DIR is said in
    // one line, as a bad --charts is; the rest is used.
    void chartsThatNameNoFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::newRow("a folder") << "D:\\BMS=/home/me/bms"
                                  << "";
        QTest::newRow("no =") << "D:\\BMS"
                              << "「D:\\BMS」は「元の場所=フォルダ」の形ではないため、使いません。";
        QTest::newRow("no folder after =")
            << "D:\\BMS="
            << "「D:\\BMS=」は「元の場所=フォルダ」の形ではないため、使いません。";
        // Split at the semicolons this gives "a", "D:\BMS=/x", "=b" and an empty part. The first
        // has no "=" and the third no prefix, so both are named with their spaces trimmed; the
        // second is good, and the empty one passes without a word.
        QTest::newRow("one good, two not")
            << "a ; D:\\BMS=/x;=b;"
            << "「a」「=b」は「元の場所=フォルダ」の形ではないため、使いません。";
        QTest::newRow("empty parts") << " ; ;"
                                     << "";
    }
    void chartsThatNameNoFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, said);
        ScriptedDialogs dialogs;
        ScriptedTableSource source;
        const auto w = shownWindow(dialogs, &source);
        QVERIFY(w);
        QTest::keyClick(w.get(), Qt::Key_T, Qt::ControlModifier);
        TableDialog& d = *w->tableDialog();
        // Puts a complaint there first, so that the rows expecting no text show that a good entry
        // clears the old one.
        d.chartsBox().setText(QStringLiteral("nothing"));
        QMetaObject::invokeMethod(&d.chartsBox(), "editingFinished");
        d.chartsBox().setText(typed);
        QMetaObject::invokeMethod(&d.chartsBox(), "editingFinished");
        QCOMPARE(d.chartsProblemText(), said);
        QVERIFY(dialogs.log.isEmpty());
    }

    void enterPressesOnlyWhatHasTheFocus()
    {
        ScriptedDialogs dialogs;
        ScriptedTableSource source;
        source.answers.push_back(m_table);
        const auto w = shownWindow(dialogs, &source);
        QVERIFY(w);
        QTest::keyClick(w.get(), Qt::Key_T, Qt::ControlModifier);
        TableDialog& d = *w->tableDialog();
        d.activateWindow();
        // Keyboard focus takes effect in the active window, so the test waits for that before it
        // sets any.
        QTRY_VERIFY(d.isActiveWindow());
        d.addressBox().setFocus();
        QTest::keyClicks(&d.addressBox(), QStringLiteral("table.html"));
        QTest::keyClick(&d.addressBox(), Qt::Key_Return);
        QTRY_VERIFY(!d.isBusy());
        QCOMPARE(source.asked, QStringList({"table.html"}));
        QVERIFY(dialogs.log.isEmpty());
        check(d, 0);
        // Enter in the charts box also ends its edit, which may set the matching going again, so
        // each round waits until the dialog is idle. Afterwards the number of fetches and the
        // checked level must be as before.
        for (QWidget* focus : std::initializer_list<QWidget*>{&d.levelList(), &d.chartsBox()}) {
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_Return);
            QTRY_VERIFY(!d.isBusy());
        }
        QCOMPARE(source.asked.size(), 1);
        // Level names come back as the table has them, without the symbol that the list puts in
        // front.
        QCOMPARE(d.checkedLevels(), QStringList({"1"}));
        d.markButton().setFocus();
        QTest::keyClick(&d.markButton(), Qt::Key_Return);
        QCOMPARE(markedTitles(*w), QStringList({"Alpha"}));
        QCOMPARE(source.asked.size(), 1);
        // Enter on the button must not close the dialog as well, as the default action of a dialog
        // might.
        QVERIFY(d.isVisible());
        QVERIFY(dialogs.log.isEmpty());
    }

    void reviewsInTheFindBar()
    {
        ScriptedDialogs dialogs;
        ScriptedTableSource source;
        source.answers.push_back(m_table);
        const auto w = shownWindow(dialogs, &source);
        QVERIFY(w);
        w->openTable(QStringLiteral("table.html"));
        TableDialog& d = *w->tableDialog();
        QTRY_VERIFY(!d.isBusy());
        check(d, 0);
        check(d, 1);
        // Shows rows, not entries: the Twin entry brings both of its rows and Alone brings one, so
        // two ambiguous entries make three songs.
        QTest::mouseClick(&d.candidatesButton(), Qt::LeftButton);
        QVERIFY(w->findBar().isVisible());
        QCOMPARE(shownTitles(*w), QStringList({"Twin", "Twin", "Alone"}));
        QVERIFY(w->findBar().announcement().contains(QStringLiteral("複数候補 (3 曲)")));
        // A sort keeps the review on its rows.
        const QStringList before = shownTitles(*w);
        w->ListView1_ColumnClick(1);
        // Descending by title gives Twin, Twin, Alone, the very order from before the sort. Two
        // clicks end on the other direction, and so the comparison below can see a change.
        w->ListView1_ColumnClick(1); // the other way
        QCOMPARE_NE(shownTitles(*w), before);
        // Sorting a copy takes the order out of the comparison and leaves the question of whether
        // the same three rows are still shown.
        QStringList sorted = shownTitles(*w);
        sorted.sort();
        QCOMPARE(sorted, QStringList({"Alone", "Twin", "Twin"}));
        QTest::mouseClick(&d.matchedButton(), Qt::LeftButton);
        QCOMPARE(shownTitles(*w), QStringList({"Alpha", "Beta"}));
        // A double click on a level: its matches alone.
        QTreeWidget& levels = d.levelList();
        // visualItemRect answers in viewport coordinates, and item views get their mouse events
        // through the viewport, so both clicks are sent there and not to the tree itself.
        const QPoint at = levels.visualItemRect(levels.topLevelItem(1)).center();
        QTest::mouseClick(levels.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(levels.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(shownTitles(*w), QStringList({"Beta"}));
        QVERIFY(w->findBar().announcement().contains(QStringLiteral("☆2 の一致 (1 曲)")));
        QVERIFY(w->songs().markedCount() == 0); // a review marks nothing
        w->closeFindBar();
        QCOMPARE(shownTitles(*w).size(), 5);
        w->openFindBar();
        QCOMPARE(shownTitles(*w).size(), 5); // the review ended with the bar
    }

    void writesTheMissingCharts()
    {
        ScriptedDialogs dialogs;
        ScriptedTableSource source;
        source.answers.push_back(m_table);
        const auto w = shownWindow(dialogs, &source);
        QVERIFY(w);
        w->openTable(QStringLiteral("table.html"));
        TableDialog& d = *w->tableDialog();
        QTRY_VERIFY(!d.isBusy());
        check(d, 0);
        const QString csv = path(QStringLiteral("missing.csv"));
        dialogs.saveAnswers.push_back(csv);
        QTest::mouseClick(&d.missingButton(), Qt::LeftButton);
        // Gone is the one missing entry of level 1. Its level is written without the symbol, and
        // the checksum and second address it lacks leave empty fields, so the line ends in a
        // comma.
        QCOMPARE(readFile(csv),
                 QByteArray("level,title,artist,md5,url,url_diff\r\n1,Gone,Z,,u,\r\n"));
        QVERIFY(d.statusText().contains(QStringLiteral("ない 1 譜面")));

        // The folder does not exist, so the file cannot be written. The user must hear of it in
        // one message, and the folder must not be created on the way.
        dialogs.saveAnswers.push_back(path(QStringLiteral("no/such/folder/m.csv")));
        QTest::mouseClick(&d.missingButton(), Qt::LeftButton);
        QCOMPARE(dialogs.count(QStringLiteral("message:48:")), 1);
        QVERIFY(!QFile::exists(path(QStringLiteral("no/such/folder/m.csv"))));
    }

    void failuresAndCancelling()
    {
        ScriptedDialogs dialogs;
        ScriptedTableSource source;
        source.answers.push_back(m_table);
        FetchedTable failed;
        failed.problem = {TableError::HttpStatus,
                          QStringLiteral("https://example.invalid/x"),
                          QStringLiteral("404"),
                          {}};
        // Second in the queue: the good table loads first, so that there is something on show for
        // the failed fetch to leave alone.
        source.answers.push_back(failed);
        const auto w = shownWindow(dialogs, &source);
        QVERIFY(w);
        w->openTable(QStringLiteral("table.html"));
        TableDialog& d = *w->tableDialog();
        QTRY_VERIFY(!d.isBusy());
        d.openAddress(QStringLiteral("https://example.invalid/x"));
        QTRY_VERIFY(!d.isBusy());
        QCOMPARE(d.statusText(), QStringLiteral("「https://example.invalid/x」を取得できません。"
                                                "サーバーがエラー 404 を返しました。"));
        QCOMPARE(levelLines(d).size(), 2); // the table before stays
        QCOMPARE(w->songs().markedCount(), std::size_t(0));

        // From here a fetch gives no answer of its own, so the dialog stays busy for as long as
        // the checks below need.
        source.hold = true;
        d.openAddress(QStringLiteral("https://example.invalid/slow"));
        QVERIFY(d.isBusy());
        QVERIFY(d.cancelButton().isEnabled());
        // The window goes on meanwhile.
        w->listView().songModel().toggleMark(ShownRow{0});
        QTest::mouseClick(&d.cancelButton(), Qt::LeftButton);
        // No waiting here: the source answers inside cancel, so the dialog must be idle as soon as
        // the click returns. The mark set during the fetch has to survive the cancelling.
        QVERIFY(!d.isBusy());
        QVERIFY(d.statusText().contains(QStringLiteral("取得を中止しました")));
        QCOMPARE(markedTitles(*w), QStringList({"Alpha"}));
    }

    void dropsOpenTheDialog()
    {
        ScriptedDialogs dialogs;
        ScriptedTableSource source;
        const auto w = shownWindow(dialogs, &source);
        QVERIFY(w);
        // The source notes addresses and reads nothing, so header.json need not exist. The ftp
        // address is refused while it is still being dragged, and so it must not turn up among the
        // addresses asked for.
        QVERIFY(dropOn(*w, QUrl(QStringLiteral("https://example.invalid/table/index.html"))));
        QVERIFY(dropOn(*w, QUrl::fromLocalFile(path(QStringLiteral("header.json")))));
        QVERIFY(!dropOn(*w, QUrl(QStringLiteral("ftp://example.invalid/t.html"))));
        // Some programs drag an address as plain text. dropOn sends a list of URLs, so this drag
        // is built by hand, with a space and a line break around the address that must be gone
        // when it is fetched.
        QMimeData text;
        text.setText(QStringLiteral(" https://example.invalid/other/ \n"));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(w.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(w.get(), &dropped);
        QCOMPARE(source.asked, QStringList({"https://example.invalid/table/index.html",
                                            path(QStringLiteral("header.json")),
                                            "https://example.invalid/other/"}));
        QVERIFY(w->tableDialog()->isVisible());
    }

    // The window's own source reads a table file dropped on it.
    // Closing the dialog while its chart files are read stops the reading
    // (it went on for a closed dialog, seconds for a title that many rows
    // share); it starts again when the dialog opens. A level's entries are
    // counted while its charts are read.
    void closingStopsReadingTheCharts()
    {
        QByteArray rows;
        // All 20000 rows fit the one entry by title and artist, and none of their files exist. The
        // entry's checksum makes the dialog try them, which gives it enough work to be still at it
        // when the test closes it.
        for (int i = 0; i < 20000; ++i)
            rows += chart("Twin", "Maker", "D:\\gone\\" + QByteArray::number(i) + ".bms").bytes;
        QVERIFY(writeFile(m_db, rows));
        FetchedTable table;
        table.table = assembleTable(
            {}, readTableDocument(withQuotes("[{'level': 1, 'title': 'Twin', 'artist': 'Maker', "
                                             "'md5': '0123456789abcdef0123456789abcdef'}]"))
                    .entries);
        ScriptedDialogs dialogs;
        ScriptedTableSource source;
        source.answers.push_back(table);
        const auto w = shownWindow(dialogs, &source);
        QVERIFY(w);
        QTest::keyClick(w.get(), Qt::Key_T, Qt::ControlModifier);
        TableDialog& d = *w->tableDialog();
        // Both start as the opposite of what is expected, so the test also fails if the slot below
        // does not run.
        bool readingWhenClosed = false;
        bool readingOnceClosed = true;
        QStringList levelsWhileReading;
        // Right after the dialog took the table and started on its charts.
        connect(&source, &TableSource::fetched, &d, [&] {
            // Slots run in the order they were connected. This one is connected once the dialog
            // exists, so that it comes after the dialog's own slot and finds the reading begun.
            // Closing from inside the signal leaves no turn of the event loop in which the reading
            // could finish.
            readingWhenClosed = d.isBusy();
            levelsWhileReading = levelLines(d);
            d.close();
            readingOnceClosed = d.isBusy();
        });
        d.openAddress(QStringLiteral("https://example.invalid/t/"));
        QTRY_VERIFY(!d.isVisible());
        QVERIFY(readingWhenClosed);
        QCOMPARE(levelsWhileReading, QStringList({"1 1/…/…/…"}));
        QVERIFY(!readingOnceClosed);
        // Closing has not invented a result: the three counts are still open, shown by "…", while
        // the number of entries was known from the start.
        QCOMPARE(levelLines(d), QStringList({"1 1/…/…/…"}));
        w->activateWindow();
        QTRY_VERIFY(w->isActiveWindow());
        QTest::keyClick(w.get(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(d.isVisible());
        // Going through 20000 candidates can take longer than the usual five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!d.isBusy(), 20000);
        // No chart could be read to settle the checksum, so the entry stays ambiguous. It is not
        // missing, since its title and artist do fit rows.
        QCOMPARE(levelLines(d), QStringList({"1 1/0/1/0"}));
    }

    void aDroppedFileReadByTheProgramsSource()
    {
        const QString data = path(QStringLiteral("data.json"));
        QVERIFY(writeFile(data, withQuotes("[{'level': 'A', 'title': 'Alpha', 'artist': "
                                           "'Maker'}, {'level': 'B', 'title': 'None', "
                                           "'artist': 'X'}]")));
        ScriptedDialogs dialogs;
        // Null leaves the window its own table source, so this test reads real files. The table is
        // a bare list without a header, which is why its levels appear as plain A and B.
        const auto w = shownWindow(dialogs, nullptr);
        QVERIFY(w);
        QVERIFY(dropOn(*w, QUrl::fromLocalFile(data)));
        TableDialog& d = *w->tableDialog();
        QTRY_VERIFY(!d.isBusy());
        QCOMPARE(levelLines(d), QStringList({"A 1/1/0/0", "B 1/0/0/1"}));
        // Another database is matched again.
        const QString other = path(QStringLiteral("other.sdb"));
        // The results change places: None by X is now there, while Alpha belongs to Y instead of
        // Maker and so counts as missing. The same kind of drop loads a database here and a table
        // above.
        QVERIFY(writeFile(other, joined({chart("None", "X", "n.bms"), chart("Alpha", "Y", "a")})));
        QVERIFY(dropOn(*w, QUrl::fromLocalFile(other)));
        QTRY_VERIFY(!d.isBusy());
        QCOMPARE(levelLines(d), QStringList({"A 1/0/0/1", "B 1/1/0/0"}));
        // A file that is gone: the file messages' Japanese sentence.
        d.openAddress(path(QStringLiteral("gone.json")));
        QTRY_VERIFY(!d.isBusy());
        QVERIFY2(d.statusText().contains(QStringLiteral("見つかりません")),
                 qPrintable(d.statusText()));
        // As with a failed fetch from the network, the levels of the last good table stay in the
        // list.
        QCOMPARE(levelLines(d).size(), 2);
    }
};

// Windows and key events need a full QApplication, so the variant without a GUI would not do here.
QTEST_MAIN(TestTableDialog)
#include "tst_table_dialog.moc"
