/*
 * Times each stage of matching a table against a song library: parsing the table's JSON, finding
 * rows by text, the whole match, and settling the candidates. Real entries read from a
 * tab-separated file go both into library(), in place of some generated rows, and into table(),
 * which fills up with rows taken from library(). Both are function statics built on first use, so
 * the benchmarks call them before their timed loop. Loading the database is timed first, as the
 * measure for the rest.
 */
#include "bench/database_generator.h"
#include "songdata/files/database_loader.h"
#include "songdata/tables/chart_digest.h"
#include "songdata/tables/chart_locations.h"
#include "songdata/tables/table_document.h"
#include "songdata/tables/table_matching.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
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

// An unreadable file gives an empty list, which library() and table() answer by using generated
// songs alone. The order of the file is kept, because a song's index here becomes its chart's file
// name in library() and in BM_MatchTableReadingCharts.
std::vector<RealEntry> realEntries()
{
    std::vector<RealEntry> entries;
    QFile file(QStringLiteral(TORVIN_TABLES_TSV));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QTextStream in(&file);
    // The first line is read and dropped, so it never becomes an entry.
    in.readLine();
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(u'\t');
        // Lines with fewer than five columns are skipped, and column 0 is not used.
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
        // A benchmark on a partial library would report meaningless times, so a failed load ends
        // the process.
        if (!loadDatabase(databasePath(), generated, MissingDatabase::Fail).ok())
            std::abort();
        const std::vector<RealEntry> real = realEntries();
        if (real.empty())
            return generated;
        // With 3,000 real entries this is 333, so they land on rows 0, 333, 666 and so on up to
        // 998,667. There must be no more than millionRows entries, or the spacing becomes 0 and
        // the remainder below divides by it.
        const std::size_t every = millionRows / real.size();
        SongList mixed;
        std::size_t next = 0;
        for (std::size_t row = 0; row < generated.recordCount(); ++row) {
            // A real song replaces the generated row instead of being inserted, so the row count
            // stays the same. The check on next matters because the division rounds down: in the
            // example, row 999,000 would ask for a 3,001st song.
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
        std::vector<TableEntry> real;
        // The md5 moves from second place in RealEntry to fourth here. All four are strings, so a
        // swapped pair would still compile.
        for (const RealEntry& entry : realEntries())
            real.push_back({entry.level, entry.title, entry.artist, entry.md5, {}, {}, {}});
        // The real tables list some charts twice; those count once.
        std::vector<TableEntry> entries = assembleTable({}, real).entries;
        // A million rows give a stride of 100: rows 7, 107, 207 and so on. Even with no real
        // entries, the 10,000th row taken is 999,907, still inside the list.
        const std::size_t stride = list.recordCount() / tableEntries;
        for (std::size_t row = 7; entries.size() < tableEntries; row += stride) {
            TableEntry e;
            // The level follows the entry's position: at size 3,000 it is 1, at 3,024 it is 25,
            // then it starts over.
            e.level = QString::number(entries.size() % 25 + 1);
            e.title = list.cell(row, cell::Title).trimmed();
            e.artist = list.cell(row, cell::Artist).trimmed();
            // The position as 32 hexadecimal digits, so each filler entry has its own digest:
            // position 3,000 ends in bb8, with zeros before it.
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
    return [](const QString& location, bool withSha256) {
        return readChartDigest(location, withSha256);
    };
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
// Wall-clock time also counts waits for the disk and work done on other threads, which the calling
// thread's CPU time would leave out.
BENCHMARK(BM_LoadYardstick)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadTableData(benchmark::State& state)
{
    QJsonArray array;
    for (const TableEntry& e : table().entries)
        array.append(QJsonObject{{QStringLiteral("level"), e.level},
                                 {QStringLiteral("title"), e.title},
                                 {QStringLiteral("artist"), e.artist},
                                 {QStringLiteral("md5"), e.md5}});
    // Serialised once outside the loop, so only the parsing is timed.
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
        // Reset on each pass, so the counter reports one pass and not a sum that grows with the
        // number of iterations.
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

// The real entries' charts on disk (32 KB each, as a small chart is), read
// through a --charts remapping: every candidate's file hashed once.
void BM_MatchTableReadingCharts(benchmark::State& state)
{
    // The library may call this function several times while it settles on an iteration count.
    // Being static, the folder keeps its charts between those calls, and files already there are
    // not written again.
    static QTemporaryDir folder;
    const std::vector<RealEntry> real = realEntries();
    if (real.empty() || !folder.isValid()) {
        state.SkipWithError("no real entries or no folder");
        return;
    }
    std::vector<TableEntry> entries;
    for (std::size_t i = 0; i < real.size(); ++i) {
        // The index in the title line gives each chart different bytes, and so a different digest,
        // though the padding is the same.
        QByteArray chart = "#TITLE " + QByteArray::number(qulonglong(i)) + "\n";
        chart.resize(32 * 1024, '0');
        QFile file(folder.filePath(QStringLiteral("%1.bms").arg(i)));
        if (!file.exists() &&
            (!file.open(QIODevice::WriteOnly) || file.write(chart) != chart.size()))
            state.SkipWithError("cannot write a chart");
        // The digest of the bytes written replaces the one from the real table, so hashing the
        // file on disk can confirm the entry.
        const QString md5 =
            QString::fromLatin1(QCryptographicHash::hash(chart, QCryptographicHash::Md5).toHex());
        entries.push_back({real[i].level, real[i].title, real[i].artist, md5, {}, {}, {}});
    }
    const DifficultyTable charted = assembleTable({}, entries);
    ChartLocations locations;
    // Maps the folder that library() gives its real songs to the temporary one, where the same
    // index names the file.
    locations.add({QStringLiteral("D:\\BMS\\real"), folder.path()});
    const ChartReader reader = [&locations](const QString& location, bool withSha256) {
        return readChartDigest(locations.chartPath(location), withSha256);
    };
    const SongList& list = library();
    int found = 0;
    for (auto _ : state) {
        const auto matches = matchTable(charted, list, reader);
        found = 0;
        for (const EntryMatch& m : matches)
            found += m.status == EntryStatus::Found ? 1 : 0;
    }
    state.counters["entries"] = double(charted.entries.size());
    state.counters["found"] = found;
}
BENCHMARK(BM_MatchTableReadingCharts)->Unit(benchmark::kMillisecond)->UseRealTime();

// A library where titles repeat: 2,000 entries, each with 431 candidate
// rows at locations of their own that share a long prefix, no chart
// readable. Settling groups each entry's rows by location.
void BM_SettleRepeatedTitles(benchmark::State& state)
{
    constexpr std::size_t entryCount = 2000;
    constexpr std::uint32_t rowsPerTitle = 431;
    std::vector<TableEntry> entries;
    // Runs parallel to entries: candidates[e] belongs to entry e. The titles differ by their
    // number, so no two entries are alike.
    std::vector<EntryCandidates> candidates(entryCount);
    for (std::size_t e = 0; e < entryCount; ++e) {
        entries.push_back({QStringLiteral("1"),
                           QStringLiteral("Title %1").arg(e),
                           QStringLiteral("Artist"),
                           {},
                           {},
                           {},
                           {}});
        // Each entry gets its own block of row numbers: entry 0 has 0 to 430, entry 1 starts at
        // 431, and the last number is 861,999. They are only labels here, as no song list is
        // passed to settleByCharts.
        for (std::uint32_t r = 0; r < rowsPerTitle; ++r)
            candidates[e].rows.push_back(
                {std::uint32_t(e) * rowsPerTitle + r,
                 QStringLiteral("D:\\BMS\\packs\\a long shared folder name\\%1\\%2.bms")
                     .arg(e)
                     .arg(r)});
    }
    const DifficultyTable t = assembleTable({}, entries);
    int ambiguous = 0;
    for (auto _ : state) {
        const auto matches = settleByCharts(t, candidates, {});
        ambiguous = 0;
        for (const EntryMatch& m : matches)
            ambiguous += m.status == EntryStatus::Ambiguous ? 1 : 0;
    }
    state.counters["ambiguous"] = ambiguous;
}
BENCHMARK(BM_SettleRepeatedTitles)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
