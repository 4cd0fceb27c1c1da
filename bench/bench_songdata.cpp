#include "bench/database_generator.h"
#include "songdata/database_loader.h"
#include "songdata/jukebox_export.h"
#include "songdata/song_sort.h"

#include <QDir>
#include <QString>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <random>

namespace {

constexpr std::size_t millionRows = 1000000;

const QString& database()
{
    static const QString path = generatedDatabase(millionRows);
    return path;
}

SongList loaded()
{
    SongList list;
    if (!loadDatabase(database(), list, MissingDatabase::Fail).ok())
        std::abort();
    return list;
}

// Runs a shell command once per iteration and reports its wall time.
void runCommand(benchmark::State& state, const QString& command)
{
    const QByteArray line = command.toLocal8Bit();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(line.constData()) != 0)
            state.SkipWithError("command failed");
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(millionRows) * 219);
}

void BM_IconvYardstick(benchmark::State& state)
{
    runCommand(state,
               QStringLiteral("iconv -c -f CP932 -t UTF-8 '%1' > /dev/null").arg(database()));
}
BENCHMARK(BM_IconvYardstick)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_LoadDatabase(benchmark::State& state)
{
    database();
    for (auto _ : state) {
        SongList list;
        loadDatabase(database(), list, MissingDatabase::Fail);
        benchmark::DoNotOptimize(list.recordCount());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(millionRows) * 219);
}
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_CliRows(benchmark::State& state)
{
    runCommand(state, QStringLiteral("'%1/torvin-cli' rows '%2' > /dev/null")
                          .arg(QStringLiteral(TORVIN_BIN_DIR), database()));
}
BENCHMARK(BM_CliRows)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_SortBy(benchmark::State& state)
{
    const int column = int(state.range(0));
    SongList list = loaded();
    SortOrder order = SortOrder::Ascending;
    for (auto _ : state) {
        sortRows(list, column, order);
        order = order == SortOrder::Ascending ? SortOrder::Descending : SortOrder::Ascending;
    }
    state.SetLabel(column == cell::Title ? "title" : "numeric column");
}
BENCHMARK(BM_SortBy)
    ->Arg(cell::Title)
    ->Arg(cell::Bpm)
    ->Arg(cell::Level)
    ->Unit(benchmark::kMillisecond);

void BM_Export100kMarked(benchmark::State& state)
{
    SongList list = loaded();
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::size_t> pick(0, list.recordCount() - 1);
    for (std::size_t marked = 0; marked < 100000;) {
        const std::size_t row = pick(rng);
        if (!list.isMarked(row)) {
            list.toggleMark(row);
            ++marked;
        }
    }
    const QString out = QDir::temp().filePath(QStringLiteral("torvin-bench.zjl"));
    for (auto _ : state) {
        if (!exportMarkedRows(list, out).ok())
            state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_Export100kMarked)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
