#include "bench/database_generator.h"
#include "songdata/files/database_loader.h"
#include "songdata/files/jukebox_export.h"
#include "songdata/files/listed_rows.h"
#include "songdata/files/saved_list.h"
#include "songdata/list/song_filter.h"
#include "songdata/list/song_sort.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <random>

namespace {

constexpr std::size_t millionRows = 1000000;

const SongList& generated()
{
    static const SongList list = [] {
        SongList l;
        if (!loadDatabase(generatedDatabase(millionRows), l, MissingDatabase::Fail).ok())
            std::abort();
        return l;
    }();
    return list;
}

// A million rows made of the real titles and artists of the difficulty
// tables, one after another again and again, each with its own location;
// no rows where the tables are not at hand.
const SongList& realTitles()
{
    static const SongList list = [] {
        QFile file(QStringLiteral(TORVIN_TABLES_TSV));
        if (!file.open(QIODevice::ReadOnly))
            return SongList();
        QTextStream in(&file);
        in.readLine();
        std::vector<SongRecord> songs;
        while (!in.atEnd()) {
            const QStringList f = in.readLine().split(u'\t');
            if (f.size() < 5)
                continue;
            SongRecord r;
            r.title = f[3];
            r.artist = f[4];
            r.genre = f[0];
            r.level = 12;
            r.bpm = 150;
            songs.push_back(r);
        }
        SongList l;
        for (std::size_t i = 0; i < millionRows && !songs.empty(); ++i) {
            SongRecord r = songs[i % songs.size()];
            r.location = QStringLiteral("D:\\BMS\\%1\\%2.bms").arg(i / 1000).arg(i);
            l.append(r);
        }
        return l;
    }();
    return list;
}

const SongList& rowsOf(benchmark::State& state)
{
    const SongList& list = state.range(0) == 0 ? generated() : realTitles();
    if (list.isEmpty())
        state.SkipWithError("no " TORVIN_TABLES_TSV);
    return list;
}

const char* nameOf(int which)
{
    return which == 0 ? "generated" : "real titles";
}

// What any filter has to do at the least: read every text once, on one
// thread, decoded.
void BM_DecodeEveryTextYardstick(benchmark::State& state)
{
    const SongList& list = rowsOf(state);
    char16_t units[SongList::maxCellLength];
    for (auto _ : state) {
        std::size_t total = 0;
        for (std::size_t row = 0; row < list.recordCount(); ++row) {
            for (int column = cell::Title; column <= cell::Location; ++column)
                total += std::size_t(list.cellUnits(row, column, units));
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetLabel(nameOf(int(state.range(0))));
}
BENCHMARK(BM_DecodeEveryTextYardstick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

const char16_t* const queries[] = {u"ネ", u"zq", u"night 星", u"ｻｸﾗ", u"a"};

// A keystroke that needs every row checked: the first letter, a letter
// deleted, or a query that finds nothing and so looks into every field.
void BM_FilterAllRows(benchmark::State& state)
{
    const SongList& list = rowsOf(state);
    const QString text = QString::fromUtf16(queries[state.range(1)]);
    const SongQuery query(text);
    std::size_t kept = 0;
    for (auto _ : state) {
        const std::vector<std::uint32_t> rows = filterRows(list, query);
        kept = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetLabel(QStringLiteral("%1, \"%2\", %3 kept")
                       .arg(QLatin1String(nameOf(int(state.range(0)))), text)
                       .arg(kept)
                       .toStdString());
}
BENCHMARK(BM_FilterAllRows)->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond);

// The same with UTF-8 fields recognised, as the window shows them: rows
// the byte screen rules out are looked at again for fields that are not
// code page 932.
void BM_FilterUtf8Recognised(benchmark::State& state)
{
    const SongList& list = rowsOf(state);
    const SongQuery query(QStringLiteral("zq"));
    for (auto _ : state)
        benchmark::DoNotOptimize(filterRows(list, query, DisplayEncoding{}).data());
    state.SetLabel(
        QStringLiteral("%1, \"zq\"").arg(QLatin1String(nameOf(int(state.range(0))))).toStdString());
}
BENCHMARK(BM_FilterUtf8Recognised)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same read as code page 932 alone, as the list read before UTF-8 was
// recognised: the yardstick for what the default display costs a keystroke.
void BM_FilterCodePage932Only(benchmark::State& state)
{
    const SongList& list = rowsOf(state);
    const SongQuery query(QStringLiteral("zq"));
    for (auto _ : state)
        benchmark::DoNotOptimize(filterRows(list, query, codePage932Only).data());
    state.SetLabel(
        QStringLiteral("%1, \"zq\"").arg(QLatin1String(nameOf(int(state.range(0))))).toStdString());
}
BENCHMARK(BM_FilterCodePage932Only)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Field queries beside the word query each is weighed against: a field of
// one text, the same excluded, numbers alone and with an exclusion, and a
// common letter, which the byte screen lets through on nearly every row.
const char16_t* const fieldPairs[][2] = {
    {u"genre:星", u"星"},
    {u"-genre:星", u"星"},
    {u"artist:night", u"night"},
    {u"-night", u"night"},
    {u"lv:10-12 bpm:>=170", u"星"},
    {u"lv:10-12 bpm:>=170 -genre:hardcore", u"星"},
    {u"genre:a", u"a"},
    {u"-a", u"a"},
    {u"title:\"blue night\"", u"\"blue night\""},
};

// Each iteration filters with the field query and with its word query one
// after the other, so that a machine that gets busier or quieter weighs on
// both alike: "ratio" is the field query's time over the word query's.
void BM_FieldAgainstWord(benchmark::State& state)
{
    const SongList& list = rowsOf(state);
    const QString fieldText = QString::fromUtf16(fieldPairs[state.range(1)][0]);
    const QString wordText = QString::fromUtf16(fieldPairs[state.range(1)][1]);
    const SongQuery field(fieldText);
    const SongQuery word(wordText);
    using Clock = std::chrono::steady_clock;
    Clock::duration inField{};
    Clock::duration inWord{};
    std::size_t keptByField = 0;
    std::size_t keptByWord = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        keptByField = filterRows(list, field).size();
        const auto between = Clock::now();
        keptByWord = filterRows(list, word).size();
        inField += between - start;
        inWord += Clock::now() - between;
    }
    const auto ms = [&state](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / double(state.iterations());
    };
    state.counters["field_ms"] = ms(inField);
    state.counters["word_ms"] = ms(inWord);
    state.counters["ratio"] = ms(inField) / ms(inWord);
    state.SetLabel(QStringLiteral("%1, %2 (%3 kept) against %4 (%5 kept)")
                       .arg(QLatin1String(nameOf(int(state.range(0)))), fieldText)
                       .arg(keptByField)
                       .arg(wordText)
                       .arg(keptByWord)
                       .toStdString());
}
BENCHMARK(BM_FieldAgainstWord)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8}})
    ->Unit(benchmark::kMillisecond);

// A keystroke that types on: only the rows the query before kept.
void BM_FilterTypedOn(benchmark::State& state)
{
    const SongList& list = rowsOf(state);
    const SongQuery before(QStringLiteral("a"));
    const SongQuery after(QStringLiteral("an"));
    const std::vector<std::uint32_t> shown = filterRows(list, before);
    std::size_t kept = 0;
    for (auto _ : state) {
        const std::vector<std::uint32_t> rows = filterRows(list, after, shown);
        kept = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetLabel(QStringLiteral("%1, \"a\" (%2 rows) to \"an\" (%3)")
                       .arg(QLatin1String(nameOf(int(state.range(0)))))
                       .arg(shown.size())
                       .arg(kept)
                       .toStdString());
}
BENCHMARK(BM_FilterTypedOn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the comparison has to do at the least: encode every row once, on one
// thread.
void BM_EncodeEveryRowYardstick(benchmark::State& state)
{
    const SongList& list = generated();
    for (auto _ : state) {
        unsigned sum = 0;
        for (std::size_t row = 0; row < list.recordCount(); ++row)
            sum += static_cast<unsigned char>(list.encodedRow(row)[0]);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EncodeEveryRowYardstick)->Unit(benchmark::kMillisecond);

// A jukebox list of count scattered records of the generated database,
// written once per count for this process: in the order the rows are
// stored, or after a title sort, as a user writes one from a sorted window.
QString scatteredList(SongList list, std::size_t count, bool sorted = false)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::size_t> pick(0, list.recordCount() - 1);
    for (std::size_t marked = 0; marked < count;) {
        const std::size_t row = pick(rng);
        if (!list.isMarked(row)) {
            list.toggleMark(row);
            ++marked;
        }
    }
    if (sorted)
        sortRows(list, 1, SortOrder::Ascending);
    const QString path = QDir::temp().filePath(QStringLiteral("torvin-bench-continue-%1%2-%3.zjl")
                                                   .arg(count)
                                                   .arg(sorted ? "-sorted" : "")
                                                   .arg(QCoreApplication::applicationPid()));
    if (!exportMarkedRows(list, path).ok())
        std::abort();
    return path;
}

// Continuing a list of scattered records: read it, find its rows, mark
// them. Arguments: how many records the list holds; 1 when it was written
// after a title sort, so that its records come in another order than the
// rows are stored (the worst case: no row is found where the last one
// left off).
void BM_ContinueList(benchmark::State& state)
{
    SongList list = generated();
    const QString path = scatteredList(list, std::size_t(state.range(0)), state.range(1) != 0);
    std::size_t found = 0;
    for (auto _ : state) {
        SavedList saved;
        if (!readSavedList(path, saved).ok())
            state.SkipWithError("read failed");
        const ListedRows listed = findListedRows(list, saved);
        markListedRows(list, listed);
        found = listed.found;
    }
    QFile::remove(path);
    state.SetLabel(std::to_string(found) + " found");
}
BENCHMARK(BM_ContinueList)
    ->Args({10000, 0})
    ->Args({500000, 0})
    ->Args({500000, 1})
    ->Unit(benchmark::kMillisecond);

// The reading alone, of the same lists.
void BM_ReadSavedList(benchmark::State& state)
{
    const QString path = scatteredList(generated(), std::size_t(state.range(0)));
    for (auto _ : state) {
        SavedList saved;
        if (!readSavedList(path, saved).ok())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(saved.entries.data());
    }
    QFile::remove(path);
}
BENCHMARK(BM_ReadSavedList)->Arg(10000)->Arg(500000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
