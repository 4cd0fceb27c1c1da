// The main window with ten million rows (a 2.19 GB database made once in
// the system's temporary folder), offscreen: start-up, a title click and a
// BPM click, once each. Whether the window stays usable at that size.
#include "bench/database_generator.h"
#include "bench/no_dialogs.h"
#include "ui/form1.h"

#include <QApplication>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QString& database()
{
    static const QString path = generatedDatabase(10000000);
    return path;
}

NoDialogs dialogs;

std::unique_ptr<Form1> startedWindow()
{
    auto window = std::make_unique<Form1>(dialogs);
    window->Form_Load(database());
    window->timer().stop();
    window->show();
    window->listView().viewport()->repaint();
    QApplication::processEvents();
    return window;
}

void BM_TenMillionStartUp(benchmark::State& state)
{
    database();
    for (auto _ : state)
        startedWindow();
}
BENCHMARK(BM_TenMillionStartUp)->Unit(benchmark::kMillisecond)->Iterations(1);

// Argument: the column clicked (1 the title, 7 the BPM), first in a fresh
// window.
void BM_TenMillionFirstClick(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto window = startedWindow();
        state.ResumeTiming();
        window->ListView1_ColumnClick(int(state.range(0)));
        window->listView().viewport()->repaint();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TenMillionFirstClick)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
