#include "bench/database_generator.h"
#include "songdata/files/database_loader.h"
#include "songdata/tables/chart_digest.h"
#include "songdata/tables/table_document.h"
#include "songdata/tables/table_matching.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <cstdlib>

// Matching a difficulty table of 10,000 charts against a million rows, as
// a ratio to loading those rows: the table's real entries (titles and
// artists of published tables) placed once each among generated songs, and
// generated songs taken from the list at a stride for the rest.
namespace {

constexpr std::size_t millionRows = 1000000;
constexpr std::size_t tableEntries = 10000;

QString databasePath()
{
    return generatedDatabase(millionRows);
}

struct RealEntry
{
    QString level;
    QString md5;
    QString title;
    QString artist;
};

std::vector<RealEntry> realEntries()
{
    std::vector<RealEntry> entries;
    QFile file(QStringLiteral(TORVIN_TABLES_TSV));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QTextStream in(&file);
    in.readLine();
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(u'\t');
        if (f.size() >= 5)
            entries.push_back({f[1], f[2], f[3], f[4]});
    }
    return entries;
}

// The generated million rows with the real songs put in at even spaces,
// each at a location of its own.
const SongList& library()
{
    static const SongList list = [] {
        SongList generated;
        if (!loadDatabase(databasePath(), generated, MissingDatabase::Fail).ok())
            std::abort();
        const std::vector<RealEntry> real = realEntries();
        if (real.empty())
            return generated;
        const std::size_t every = millionRows / real.size();
        SongList mixed;
        std::size_t next = 0;
        for (std::size_t row = 0; row < generated.recordCount(); ++row) {
            if (row % every == 0 && next < real.size()) {
                SongRecord r;
                r.title = real[next].title;
                r.artist = real[next].artist;
                r.genre = QStringLiteral("genre");
                r.location = QStringLiteral("D:\\BMS\\real\\%1.bms").arg(next);
                r.level = 12;
                r.bpm = 150;
                mixed.append(r);
                ++next;
            } else {
                const RecordBytes bytes = generated.encodedRow(row);
                mixed.appendEncoded(bytes.data());
            }
        }
        return mixed;
    }();
    return list;
}

// Every real entry, then generated rows at a stride (found, or ambiguous
// where the generator repeated a title and artist), levels 1 to 25.
const DifficultyTable& table()
{
    static const DifficultyTable t = [] {
        const SongList& list = library();
        std::vector<TableEntry> entries;
        for (const RealEntry& real : realEntries())
            entries.push_back({real.level, real.title, real.artist, real.md5, {}, {}, {}});
        const std::size_t stride = list.recordCount() / tableEntries;
        for (std::size_t row = 7; entries.size() < tableEntries; row += stride) {
            TableEntry e;
            e.level = QString::number(entries.size() % 25 + 1);
            e.title = list.cell(row, cell::Title).trimmed();
            e.artist = list.cell(row, cell::Artist).trimmed();
            e.md5 = QStringLiteral("%1").arg(entries.size(), 32, 16, QLatin1Char('0'));
            entries.push_back(e);
        }
        return assembleTable({}, entries);
    }();
    return t;
}

ChartReader chartFiles()
{
    // The locations name charts of another machine: each read is a failed
    // open, which is what a library without --charts costs.
    return [](const QString& location) { return readChartDigest(location); };
}

void BM_LoadYardstick(benchmark::State& state)
{
    const QString path = databasePath();
    for (auto _ : state) {
        SongList list;
        if (!loadDatabase(path, list, MissingDatabase::Fail).ok())
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(list.recordCount());
    }
}
BENCHMARK(BM_LoadYardstick)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadTableData(benchmark::State& state)
{
    QJsonArray array;
    for (const TableEntry& e : table().entries)
        array.append(QJsonObject{{QStringLiteral("level"), e.level},
                                 {QStringLiteral("title"), e.title},
                                 {QStringLiteral("artist"), e.artist},
                                 {QStringLiteral("md5"), e.md5}});
    const QByteArray json = QJsonDocument(array).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        const TableDocument document = readTableDocument(json);
        benchmark::DoNotOptimize(document.entries.size());
    }
    state.counters["bytes"] = double(json.size());
}
BENCHMARK(BM_ReadTableData)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MatchTexts(benchmark::State& state)
{
    const SongList& list = library();
    const DifficultyTable& t = table();
    std::size_t candidates = 0;
    for (auto _ : state) {
        const auto found = findTextCandidates(t, list);
        candidates = 0;
        for (const EntryCandidates& c : found)
            candidates += c.rows.size();
    }
    state.counters["entries"] = double(t.entries.size());
    state.counters["candidates"] = double(candidates);
}
BENCHMARK(BM_MatchTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MatchTable(benchmark::State& state)
{
    const SongList& list = library();
    const DifficultyTable& t = table();
    const ChartReader reader = chartFiles();
    int found = 0;
    int ambiguous = 0;
    for (auto _ : state) {
        const auto matches = matchTable(t, list, reader);
        found = 0;
        ambiguous = 0;
        for (const EntryMatch& m : matches) {
            found += m.status == EntryStatus::Found ? 1 : 0;
            ambiguous += m.status == EntryStatus::Ambiguous ? 1 : 0;
        }
    }
    state.counters["found"] = found;
    state.counters["ambiguous"] = ambiguous;
}
BENCHMARK(BM_MatchTable)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
