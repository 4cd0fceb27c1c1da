#include "bench/database_generator.h"
#include "bench/real_titles_database.h"
#include "songdata/files/database_loader.h"
#include "songdata/files/jukebox_export.h"
#include "songdata/list/song_sort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <random>

namespace {

constexpr std::size_t millionRows = 1000000;

// The generated database with every byte above 0x7F of its text fields
// made an ASCII letter: what a library without any Japanese text costs.
QString asciiDatabase(const QString& from)
{
    const QString path = QDir::temp().filePath(QStringLiteral("torvin-bench-ascii.sdb"));
    QFile in(from);
    if (QFileInfo(path).size() == in.size())
        return path;
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray bytes = in.readAll();
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        const qsizetype offset = at % 219;
        const bool text = offset < 110 || offset >= 119;
        if (text && static_cast<unsigned char>(bytes[at]) >= 0x80)
            bytes[at] = char('a' + static_cast<unsigned char>(bytes[at]) % 26);
    }
    if (out.write(bytes) != bytes.size())
        std::abort();
    return path;
}

// Argument 0 of a benchmark: the generated database; 1: the real titles;
// 2: the generated one in ASCII only.
const QString& database(int which = 0)
{
    static const QString generated = generatedDatabase(millionRows);
    static const QString real = realTitlesDatabase(millionRows);
    static const QString ascii = asciiDatabase(generated);
    return which == 0 ? generated : which == 1 ? real : ascii;
}

const char* dataSetName(int which)
{
    return which == 0 ? "generated" : which == 1 ? "real titles" : "ASCII only";
}

SongList loaded(int which = 0)
{
    SongList list;
    if (!loadDatabase(database(which), list, MissingDatabase::Fail).ok())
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
    state.SetLabel(dataSetName(int(state.range(0))));
}

QString cli()
{
    return QStringLiteral("'%1/torvin-cli'").arg(QStringLiteral(TORVIN_BIN_DIR));
}

// Whole processes, each paired with the yardstick on the same file: the
// iconv run comes first in every pair so that ratios pair figures of one run.
void BM_IconvYardstick(benchmark::State& state)
{
    runCommand(state, QStringLiteral("iconv -c -f CP932 -t UTF-8 '%1' > /dev/null")
                          .arg(database(int(state.range(0)))));
}

void BM_CliLoadOnly(benchmark::State& state)
{
    runCommand(state, QStringLiteral("%1 export '%2' /dev/null --mark ''")
                          .arg(cli(), database(int(state.range(0)))));
}

void BM_CliRows(benchmark::State& state)
{
    runCommand(
        state,
        QStringLiteral("%1 rows '%2' > /dev/null").arg(cli(), database(int(state.range(0)))));
}

void BM_CliRowsSortedByTitle(benchmark::State& state)
{
    runCommand(state, QStringLiteral("%1 rows '%2' --sort 1 > /dev/null")
                          .arg(cli(), database(int(state.range(0)))));
}

// The same commands with the text read as code page 932 alone, as before
// UTF-8 was recognised: the yardstick for what the default display costs.
void BM_CliRowsCodePage932Only(benchmark::State& state)
{
    runCommand(state, QStringLiteral("%1 rows '%2' --encoding cp932 > /dev/null")
                          .arg(cli(), database(int(state.range(0)))));
}

void BM_CliRowsSortedCodePage932Only(benchmark::State& state)
{
    runCommand(state, QStringLiteral("%1 rows '%2' --sort 1 --encoding cp932 > /dev/null")
                          .arg(cli(), database(int(state.range(0)))));
}

void BM_LoadDatabase(benchmark::State& state)
{
    const QString& path = database(int(state.range(0)));
    for (auto _ : state) {
        SongList list;
        loadDatabase(path, list, MissingDatabase::Fail);
        benchmark::DoNotOptimize(list.recordCount());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(millionRows) * 219);
    state.SetLabel(dataSetName(int(state.range(0))));
}

} // namespace

// Registered by hand so that each data set's figures sit together.
int registered = [] {
    for (int which = 0; which < 2; ++which) {
        const auto whole = [](benchmark::internal::Benchmark* b) {
            b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
        };
        whole(benchmark::RegisterBenchmark("BM_IconvYardstick", BM_IconvYardstick)->Arg(which));
        whole(benchmark::RegisterBenchmark("BM_CliLoadOnly", BM_CliLoadOnly)->Arg(which));
        whole(benchmark::RegisterBenchmark("BM_CliRows", BM_CliRows)->Arg(which));
        whole(benchmark::RegisterBenchmark("BM_CliRowsSortedByTitle", BM_CliRowsSortedByTitle)
                  ->Arg(which));
        whole(benchmark::RegisterBenchmark("BM_IconvYardstick", BM_IconvYardstick)->Arg(which));
        benchmark::RegisterBenchmark("BM_LoadDatabase", BM_LoadDatabase)
            ->Arg(which)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2);
    }
    // The display encoding's cost, each pair in one run: code page 932
    // alone first, then the default.
    for (int which = 0; which < 3; ++which) {
        const auto whole = [](benchmark::internal::Benchmark* b) {
            b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
        };
        whole(benchmark::RegisterBenchmark("BM_CliRowsCodePage932Only", BM_CliRowsCodePage932Only)
                  ->Arg(which));
        whole(benchmark::RegisterBenchmark("BM_CliRows", BM_CliRows)->Arg(which));
        whole(benchmark::RegisterBenchmark("BM_CliRowsSortedCodePage932Only",
                                           BM_CliRowsSortedCodePage932Only)
                  ->Arg(which));
        whole(benchmark::RegisterBenchmark("BM_CliRowsSortedByTitle", BM_CliRowsSortedByTitle)
                  ->Arg(which));
    }
    return 0;
}();

namespace {

// Alternating directions: every iteration is a header click that flips
// the order of the column it sorted by last.
void BM_SortBy(benchmark::State& state)
{
    const int column = int(state.range(0));
    const int which = int(state.range(1));
    SongList list = loaded(which);
    const bool codePage932Alone = state.range(2) != 0;
    if (codePage932Alone)
        list.setDisplayEncoding(codePage932Only);
    SortOrder order = SortOrder::Ascending;
    for (auto _ : state) {
        sortRows(list, column, order);
        order = order == SortOrder::Ascending ? SortOrder::Descending : SortOrder::Ascending;
    }
    state.SetLabel(std::string(column == cell::Title ? "title, " : "numeric column, ") +
                   dataSetName(which) + (codePage932Alone ? ", code page 932 alone" : ""));
}
// A first click on a column: the list was sorted by another column just
// before (untimed), so that the whole sort runs every time.
void BM_SortAfterAnotherColumn(benchmark::State& state)
{
    const int column = int(state.range(0));
    const int which = int(state.range(1));
    const int other = column == cell::Bpm ? cell::Title : cell::Bpm;
    SongList list = loaded(which);
    SortOrder order = SortOrder::Ascending;
    for (auto _ : state) {
        state.PauseTiming();
        sortRows(list, other, order);
        state.ResumeTiming();
        sortRows(list, column, order);
        order = order == SortOrder::Ascending ? SortOrder::Descending : SortOrder::Ascending;
    }
    state.SetLabel(std::string(column == cell::Title ? "title, " : "numeric column, ") +
                   dataSetName(which));
}
BENCHMARK(BM_SortAfterAnotherColumn)
    ->Args({cell::Title, 0})
    ->Args({cell::Bpm, 0})
    ->Args({cell::Title, 1})
    ->Args({cell::Bpm, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SortBy)
    ->Args({cell::Title, 0, 0})
    ->Args({cell::Bpm, 0, 0})
    ->Args({cell::Level, 0, 0})
    ->Args({cell::Title, 1, 0})
    ->Args({cell::Artist, 1, 0})
    ->Args({cell::Title, 0, 1})
    ->Args({cell::Title, 1, 1})
    ->Args({cell::Title, 2, 1})
    ->Args({cell::Title, 2, 0})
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
