// The main window with a million rows, offscreen: start-up, a header click,
// the highlight tick and repaints.
#include "bench/database_generator.h"
#include "bench/no_dialogs.h"
#include "bench/pack_locations.h"
#include "bench/real_titles_database.h"
#include "songdata/files/jukebox_export.h"
#include "songdata/list/song_list.h"
#include "ui/find_bar.h"
#include "ui/form1.h"
#include "ui/mark_history.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

const QString& database()
{
    static const QString path = generatedDatabase(1000000);
    return path;
}

// The database of a benchmark's data set argument: 0 the generated
// records, 1 those made of the real chart titles.
QString dataSet(std::int64_t set)
{
    return set != 0 ? realTitlesDatabase(1000000) : database();
}

NoDialogs dialogs;

std::unique_ptr<Form1> shownWindow(const QString& path = database())
{
    auto window = std::make_unique<Form1>(dialogs);
    window->Form_Load(path);
    window->timer().stop(); // ticks are driven by the benchmarks
    window->show();
    QApplication::processEvents();
    return window;
}

void markScattered(Form1& window, std::size_t count)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> pick(0, window.songs().recordCount() - 1);
    std::size_t marked = window.songs().markedCount();
    while (marked < count) {
        const std::size_t row = pick(rng);
        if (!window.songs().isMarked(row)) {
            window.ListView1_ItemClick(int(row) + 1);
            ++marked;
        }
    }
}

// A header click as the user waits for it: the sort, and the list painted
// in its new order. The click paints the list itself, in the round of
// events that ends its wait cursor and throws away what was given
// meanwhile; what is left is whatever the event loop still has queued for
// it. A repaint after the click painted the whole list a second time (3-5
// ms of every click) that no user waits for.
void clickHeader(Form1& window, int column)
{
    window.ListView1_ColumnClick(column);
    QApplication::processEvents();
}

// Argument: the data set.
void BM_StartUpToShownWindow(benchmark::State& state)
{
    const QString path = dataSet(state.range(0));
    for (auto _ : state) {
        Form1 window(dialogs);
        window.Form_Load(path);
        window.show();
        window.listView().viewport()->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_StartUpToShownWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Arguments: 1 for the text read as code page 932 alone, the yardstick for
// the default display in the same run; the data set.
void BM_HeaderClick(benchmark::State& state)
{
    const auto window = shownWindow(dataSet(state.range(1)));
    if (state.range(0) != 0)
        window->listView().setDisplayEncoding(codePage932Only);
    int column = 1;
    for (auto _ : state) {
        clickHeader(*window, column);
        column = column == 1 ? 7 : 1;
    }
}
BENCHMARK(BM_HeaderClick)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

// A first click on the title alone, in a fresh window each time: nothing of
// an earlier title sort is left to reuse. Argument: the data set.
void BM_FirstTitleClick(benchmark::State& state)
{
    const QString path = dataSet(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Form1>(dialogs);
        window->Form_Load(path);
        window->timer().stop();
        window->show();
        QApplication::processEvents();
        state.ResumeTiming();
        clickHeader(*window, 1);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstTitleClick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// The worst header click: 場所 (location) after 曲 (title), every chart with
// a location of its own under one long shared folder
// (D:\BMS\library\packs\0000001\…), so that every key ties far past its
// first units. Each timed click is a first click in its column. Argument:
// the data set.
void BM_LocationClickAfterTitle(benchmark::State& state)
{
    const auto window = shownWindow(packLocationsDatabase(dataSet(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        clickHeader(*window, 1);
        state.ResumeTiming();
        clickHeader(*window, 4);
    }
}
BENCHMARK(BM_LocationClickAfterTitle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);

// Every column in turn, each click after a click on another column, on the
// data with long shared locations. Arguments: the column, the data set.
void BM_ClickAfterAnotherColumn(benchmark::State& state)
{
    const auto window = shownWindow(packLocationsDatabase(dataSet(state.range(1))));
    const int column = int(state.range(0));
    const int other = column == 1 ? 7 : 1;
    for (auto _ : state) {
        state.PauseTiming();
        clickHeader(*window, other);
        state.ResumeTiming();
        clickHeader(*window, column);
    }
}
BENCHMARK(BM_ClickAfterAnotherColumn)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 11, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Ctrl+E: the find bar's line and a repaint; with argument 1 the list is
// sorted by title and sorted again by the shown text.
void BM_EncodingKey(benchmark::State& state)
{
    const auto window = shownWindow();
    if (state.range(0) != 0)
        window->ListView1_ColumnClick(1);
    for (auto _ : state) {
        window->nextForeignEncoding();
        window->listView().viewport()->repaint();
    }
}
BENCHMARK(BM_EncodingKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_TickWithNothingChanged(benchmark::State& state)
{
    const auto window = shownWindow();
    markScattered(*window, 100000);
    window->Timer1_Timer();
    for (auto _ : state)
        window->Timer1_Timer();
}
BENCHMARK(BM_TickWithNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_TickReselecting100kMarks(benchmark::State& state)
{
    const auto window = shownWindow();
    markScattered(*window, 100000);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < window->songs().recordCount(); ++i)
            window->listView().setSelected(i, false); // as after a click elsewhere
        state.ResumeTiming();
        window->Timer1_Timer();
    }
}
BENCHMARK(BM_TickReselecting100kMarks)->Unit(benchmark::kMillisecond);

// The highlight's tick after a change (any click, key or sort changes
// the count it looks at), 100,000 rows marked: every row's flag made its
// mark's again, on the window's thread. Arguments: 1 for a list sorted by
// title first, whose rows then show in another order than they are stored;
// the data set. The change, a mark given and taken back, is untimed.
void BM_TickAfterAChange(benchmark::State& state)
{
    const auto window = shownWindow(dataSet(state.range(1)));
    markScattered(*window, 100000);
    if (state.range(0) != 0)
        window->ListView1_ColumnClick(1);
    window->Timer1_Timer();
    int row = 1;
    for (auto _ : state) {
        state.PauseTiming();
        window->ListView1_ItemClick(row);
        window->ListView1_ItemClick(row);
        row += 7;
        state.ResumeTiming();
        window->Timer1_Timer();
    }
}
BENCHMARK(BM_TickAfterAChange)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_RepaintWith100kSelected(benchmark::State& state)
{
    const auto window = shownWindow();
    markScattered(*window, 100000);
    window->Timer1_Timer();
    for (auto _ : state)
        window->listView().viewport()->repaint();
}
BENCHMARK(BM_RepaintWith100kSelected)->Unit(benchmark::kMillisecond);

void BM_ScrollAPageWith100kSelected(benchmark::State& state)
{
    const auto window = shownWindow();
    markScattered(*window, 100000);
    window->Timer1_Timer();
    QScrollBar* bar = window->listView().verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep());
        window->listView().viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollAPageWith100kSelected)->Unit(benchmark::kMillisecond);

// A click on a row as the user makes it (its mark, its selection) and the
// repaint that the change asks for, run by the event loop as after any
// click: the path of every change the model announces, here at a million
// rows with 100,000 marked.
void BM_ClickAndItsRepaint(benchmark::State& state)
{
    const auto window = shownWindow();
    markScattered(*window, 100000);
    window->Timer1_Timer();
    ListView1& list = window->listView();
    const QPoint inRow = list.visualRect(list.model()->index(3, 0)).center();
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, inRow, list.viewport()->mapToGlobal(inRow),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &press);
        window->Timer1_Timer();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ClickAndItsRepaint)->Unit(benchmark::kMillisecond);

// Ctrl+A, then the highlight's tick that selects the marked rows again,
// each with the repaint it asks for: two changes of a million flags.
void BM_SelectAllAndBack(benchmark::State& state)
{
    const auto window = shownWindow();
    markScattered(*window, 100000);
    window->Timer1_Timer();
    ListView1& list = window->listView();
    for (auto _ : state) {
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(&list, &selectAll);
        QApplication::processEvents();
        window->Timer1_Timer();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SelectAllAndBack)->Unit(benchmark::kMillisecond);

// A common letter typed in the find bar and taken back, each a filter of
// every row and a repaint: "a" is in most rows of the real titles (their
// genres are "insane" and "overjoy"). Arguments: 1 for a list sorted by
// title first, whose rows are then visited in their new order; the data set.
void BM_FindCommonLetter(benchmark::State& state)
{
    const auto window = shownWindow(dataSet(state.range(1)));
    if (state.range(0) != 0)
        window->ListView1_ColumnClick(1);
    window->openFindBar();
    QLineEdit& text = window->findBar().textBox();
    for (auto _ : state) {
        text.setText(text.text().isEmpty() ? QStringLiteral("a") : QString());
        window->listView().viewport()->repaint();
    }
}
BENCHMARK(BM_FindCommonLetter)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The same keystroke on an unsorted list and on one sorted by title, in
// one process, alternated: a window of each, "a" typed and taken back in
// one and then the other (the order flipped every time), so that a change
// in the machine's speed, which moves by up to 2× within minutes, hits
// both alike. The counters are the medians over the alternations of a
// keystroke (half of typed and taken back, as in BM_FindCommonLetter) and
// of "a" typed alone, in milliseconds, and the ratio of the sorted
// keystroke to the unsorted one, median and extremes of the alternations'
// ratios. Argument: the data set.
void BM_FindSortedAgainstUnsorted(benchmark::State& state)
{
    const QString path = dataSet(state.range(0));
    const auto unsorted = shownWindow(path);
    const auto sorted = shownWindow(path);
    sorted->ListView1_ColumnClick(1);
    std::array<Form1*, 2> windows{unsorted.get(), sorted.get()};
    for (Form1* window : windows)
        window->openFindBar();
    QApplication::processEvents();

    // Milliseconds of "a" typed with its repaint, and of it taken back.
    const auto keystroke = [](Form1& window) {
        QLineEdit& text = window.findBar().textBox();
        QElapsedTimer clock;
        clock.start();
        text.setText(QStringLiteral("a"));
        window.listView().viewport()->repaint();
        const double typed = double(clock.nsecsElapsed()) / 1e6;
        text.setText(QString());
        window.listView().viewport()->repaint();
        return std::pair(typed, double(clock.nsecsElapsed()) / 1e6 - typed);
    };
    std::array<std::vector<double>, 2> typed, stroke;
    std::vector<double> ratio;
    bool sortedFirst = false;
    for (auto _ : state) {
        std::array<double, 2> both{};
        for (std::size_t k = 0; k < 2; ++k) {
            const std::size_t w = sortedFirst ? 1 - k : k;
            const auto [in, out] = keystroke(*windows[w]);
            typed[w].push_back(in);
            stroke[w].push_back((in + out) / 2);
            both[w] = in + out;
        }
        ratio.push_back(both[1] / both[0]);
        sortedFirst = !sortedFirst;
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["unsorted_ms"] = median(stroke[0]);
    state.counters["sorted_ms"] = median(stroke[1]);
    state.counters["typed_unsorted_ms"] = median(typed[0]);
    state.counters["typed_sorted_ms"] = median(typed[1]);
    state.counters["ratio"] = median(ratio);
    state.counters["ratio_min"] = *std::min_element(ratio.begin(), ratio.end());
    state.counters["ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
}
BENCHMARK(BM_FindSortedAgainstUnsorted)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// The share of the keystroke that is the model's: the same filter ("a"
// after a title sort) on a model that no view shows.
void BM_FindKeystrokeModelOnly(benchmark::State& state)
{
    const auto window = shownWindow();
    window->ListView1_ColumnClick(1);
    SongListModel model;
    model.setSongs(window->songs());
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        model.setFilter({typed ? QStringLiteral("a") : QString(), false});
    }
}
BENCHMARK(BM_FindKeystrokeModelOnly)->Unit(benchmark::kMillisecond)->Iterations(20);

// The yardstick of the keystroke: a repaint of the whole list alone.
void BM_RepaintAlone(benchmark::State& state)
{
    const auto window = shownWindow();
    for (auto _ : state)
        window->listView().viewport()->repaint();
}
BENCHMARK(BM_RepaintAlone)->Unit(benchmark::kMillisecond);

void BM_MarkedOnlyToggle(benchmark::State& state)
{
    const auto window = shownWindow();
    markScattered(*window, 10000);
    window->openFindBar();
    for (auto _ : state) {
        window->toggleMarkedOnly();
        window->listView().viewport()->repaint();
    }
}
BENCHMARK(BM_MarkedOnlyToggle)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_UndoAClick(benchmark::State& state)
{
    const auto window = shownWindow();
    window->ListView1_ColumnClick(1);
    window->ListView1_ItemClick(500000);
    for (auto _ : state) {
        window->markHistory().undo();
        window->markHistory().redo();
    }
}
BENCHMARK(BM_UndoAClick)->Unit(benchmark::kMicrosecond);

// Marks set on every shown row at once, after a sort by title so that the
// rows are far from their load order, with the repaint each asks for.
// Arguments: 0 every shown row marked (100,000 were), 1 every shown row
// unmarked (all were), 2 a Shift range from the first row to the last
// (100,000 were marked). Each step is undone untimed between iterations.
void BM_MarkEveryShownRow(benchmark::State& state)
{
    const auto window = shownWindow();
    window->ListView1_ColumnClick(1);
    window->openFindBar();
    const std::size_t rows = window->songs().recordCount();
    if (state.range(0) == 1)
        window->markEveryShownRow();
    else
        markScattered(*window, 100000);
    window->markHistory().clear();
    QApplication::processEvents();
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            window->markEveryShownRow();
            break;
        case 1:
            window->unmarkEveryShownRow();
            break;
        default:
            window->ListView1_RangeClick(1, int(rows));
        }
        QApplication::processEvents();
        state.PauseTiming();
        window->markHistory().undo();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(window->songs().markedCount()) + " marked after the undo");
}
BENCHMARK(BM_MarkEveryShownRow)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Ctrl+L with a list of scattered records: read, find, one undo step,
// repaint. Arguments: how many records the list holds; 1 when the window
// shows the rows sorted by title while the list is written and continued,
// so that the list's records come in another order than the rows are
// stored (the worst case: no row is found where the last one left off).
void BM_ContinueAList(benchmark::State& state)
{
    const auto window = shownWindow();
    markScattered(*window, std::size_t(state.range(0)));
    if (state.range(1) != 0) {
        window->ListView1_ColumnClick(1);
        window->listView().viewport()->repaint();
    }
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("picks.zjl"));
    if (!exportMarkedRows(window->songs(), list).ok())
        state.SkipWithError("could not write the list");
    for (auto _ : state) {
        state.PauseTiming();
        window->markHistory().undo(); // the marks the list makes are gone again
        for (std::size_t row = 0; row < window->songs().recordCount(); ++row) {
            if (window->songs().isMarked(row))
                window->listView().songModel().toggleMark(ShownRow{row});
        }
        state.ResumeTiming();
        window->continueList(list);
        window->listView().viewport()->repaint();
    }
}
BENCHMARK(BM_ContinueAList)
    ->Args({10000, 0})
    ->Args({500000, 0})
    ->Args({500000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
