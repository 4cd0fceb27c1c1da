// The main window with a million rows, offscreen: start-up, a header click,
// the highlight tick and repaints.
#include "bench/database_generator.h"
#include "ui/form1.h"
#include "ui/qt_dialog_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

const QString& database()
{
    static const QString path = generatedDatabase(1000000);
    return path;
}

// Dialogs never answered: the benchmarks open none.
class NoDialogs final : public DialogServices
{
public:
    void showOpen(FileDialogState& d, QWidget*) override { d.fileName.clear(); }
    void showSave(FileDialogState& d, QWidget*) override { d.fileName.clear(); }
    void showColor(ColorDialogState&, QWidget*) override {}
    void showFont(FontDialogState&, QWidget*) override {}
    void messageBox(const QString&, int, const QString&, QWidget*) override {}
    void errorReport(const QString&, QWidget*) override {}
    void popup(QMenu&, QPoint) override {}
    void endProgram() override {}
};

NoDialogs dialogs;

std::unique_ptr<Form1> shownWindow()
{
    auto window = std::make_unique<Form1>(dialogs);
    window->Form_Load(database());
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

void BM_StartUpToShownWindow(benchmark::State& state)
{
    database();
    for (auto _ : state) {
        Form1 window(dialogs);
        window.Form_Load(database());
        window.show();
        window.listView().viewport()->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_StartUpToShownWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HeaderClick(benchmark::State& state)
{
    const auto window = shownWindow();
    int column = 1;
    for (auto _ : state) {
        window->ListView1_ColumnClick(column);
        window->listView().viewport()->repaint();
        column = column == 1 ? 7 : 1;
    }
}
BENCHMARK(BM_HeaderClick)->Unit(benchmark::kMillisecond)->Iterations(4);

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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
