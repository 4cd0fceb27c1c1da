/*
 * Finds which rows of a song list hold the charts of a difficulty table. findTextCandidates pairs
 * entries with rows by folded title and artist, and settleByCharts then reads the candidates'
 * chart files and compares digests to confirm or rule them out. Candidates and matches are vectors
 * parallel to table.entries, and the index is the only link between them. countByLevel sums the
 * outcome for each level and also accepts matches that are still empty.
 */
#include "songdata/tables/table_matching.h"

#include "songdata/parallel/parallel_for.h"
#include "songdata/parallel/row_slices.h"
#include "songdata/text/cp932.h"
#include "songdata/text/search_fold.h"

#include <QHash>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// Field widths in bytes, not characters: at two bytes a kanji, 50 bytes hold 25 of them.
constexpr int titleBytes = 50;
constexpr int artistBytes = 30;

bool isSpace(char16_t u)
{
    return u == u' ' || u == u'\t';
}

std::u16string_view trimmed(std::u16string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The keys an entry's text is found by: as given, and as a record field
// holds it where that differs.
struct TextKeys
{
    std::u16string whole;
    std::u16string field;

    TextKeys(QStringView text, int width)
        : whole(comparedText(text)), field(comparedFieldText(text, width))
    {}
    bool matches(std::u16string_view text) const { return text == whole || text == field; }
};

// A row's title or artist cell as compared, folded straight from its bytes
// where the list shows them as code page 932.
std::u16string_view comparedCell(const SongList& list, std::size_t row, int column, char16_t* out)
{
    // The result is a view into out, valid only until that buffer is written again. Its size must
    // allow for a whole cell, hence the maxCellLength buffers of the caller.
    std::size_t n;
    if (list.textShownAsCp932(row, list.displayEncoding())) {
        const QByteArrayView bytes = list.fieldBytes(row, column);
        n = searchFold::foldCp932(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  std::size_t(bytes.size()), out);
    } else {
        char16_t units[SongList::maxCellLength];
        n = searchFold::fold(units, std::size_t(list.cellUnits(row, column, units)), out);
    }
    // Trimmed after folding, as comparedText does. Both sides must go through the same steps, or
    // equal titles would miss each other in the lookup.
    return trimmed(std::u16string_view(out, n));
}

bool hasDigest(const TableEntry& entry)
{
    return !entry.md5.isEmpty() || !entry.sha256.isEmpty();
}

bool sameChart(const TableEntry& entry, const ChartDigest& digest)
{
    // SHA-256 counts only where the entry has no MD5. Call this only after hasDigest: with neither
    // digest given, it would compare against an empty text.
    return !entry.md5.isEmpty() ? entry.md5 == digest.md5 : entry.sha256 == digest.sha256;
}

// The digests of every location a candidate of an entry with a digest
// names, each read once, side by side.
QHash<QString, std::optional<ChartDigest>>
readCandidateCharts(const DifficultyTable& table, const std::vector<EntryCandidates>& candidates,
                    const ChartReader& readChart, const std::atomic<bool>* cancel)
{
    QHash<QString, std::optional<ChartDigest>> digests;
    // Without a reader the map stays empty, and settle decides by text alone.
    if (!readChart)
        return digests;
    std::vector<QString> locations;
    std::vector<char> withSha256; // by location: an entry there has no MD5
    QHash<QString, std::size_t> at;
    for (std::size_t e = 0; e < candidates.size(); ++e) {
        const TableEntry& entry = table.entries[e];
        // An entry without a digest has nothing to compare with, so its candidates cause no file
        // to be read.
        if (!hasDigest(entry))
            continue;
        for (const ChartCandidate& candidate : candidates[e].rows) {
            auto found = at.constFind(candidate.location);
            if (found == at.constEnd()) {
                found = at.insert(candidate.location, locations.size());
                digests.insert(candidate.location, std::nullopt);
                locations.push_back(candidate.location);
                withSha256.push_back(0);
            }
            // Several entries may name one location, which is still read once; a single one of
            // them without an MD5 is enough to ask for the SHA-256.
            withSha256[*found] |= entry.md5.isEmpty() ? 1 : 0;
        }
    }
    std::vector<std::optional<ChartDigest>> read(locations.size());
    // Each index writes only its own element of read, so the slices need no lock. The shared hash
    // is filled afterwards, in one thread.
    parallelFor(locations.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            // A stopped run leaves the remaining elements without a digest, as if unreadable;
            // settleByCharts checks the flag again before it uses them.
            if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
                return;
            read[i] = readChart(locations[i], withSha256[i] != 0);
        }
    });
    for (std::size_t i = 0; i < locations.size(); ++i)
        digests[locations[i]] = std::move(read[i]);
    return digests;
}

EntryMatch settle(const TableEntry& entry, const EntryCandidates& candidates,
                  const QHash<QString, std::optional<ChartDigest>>& digests)
{
    // Rows at one location are one chart; locations in the order first met.
    // Found by a hash of the location: a title that repeats in hundreds of
    // rows must not make this quadratic.
    std::vector<std::pair<QString, std::vector<std::uint32_t>>> charts;
    QHash<QString, std::size_t> chartAt;
    for (const ChartCandidate& candidate : candidates.rows) {
        const auto chart = chartAt.constFind(candidate.location);
        if (chart == chartAt.constEnd()) {
            chartAt.insert(candidate.location, charts.size());
            charts.push_back({candidate.location, {candidate.row}});
        } else {
            charts[*chart].second.push_back(candidate.row);
        }
    }
    EntryMatch match;
    // Points into charts, which must not change after the grouping above.
    std::vector<const std::vector<std::uint32_t>*> left;
    for (const auto& [location, rows] : charts) {
        // There is no digest when the entry gives none, no reader was passed, or the read brought
        // nothing.
        const auto digest = hasDigest(entry) ? digests.value(location) : std::nullopt;
        // An equal digest settles the entry at once, with the rows of that location alone. A
        // different digest rules the location out, however well its texts fit. A location without
        // a digest stays possible.
        if (digest && sameChart(entry, *digest)) {
            match.status = EntryStatus::Found;
            match.rows = rows;
            return match;
        }
        if (!digest)
            left.push_back(&rows);
    }
    for (const auto* rows : left)
        match.rows.insert(match.rows.end(), rows->begin(), rows->end());
    // Left is empty when no row fitted or every location was ruled out. Of three locations, one
    // ruled out and two unread give Ambiguous with the rows of both; two ruled out and one unread
    // give Found, unless the entry names no artist.
    if (left.empty())
        match.status = EntryStatus::Missing;
    else if (left.size() == 1 && !candidates.byTitleOnly)
        match.status = EntryStatus::Found;
    else
        match.status = EntryStatus::Ambiguous;
    return match;
}

} // namespace

std::u16string comparedText(QStringView text)
{
    std::u16string folded(std::size_t(text.size()), u'\0');
    // The buffer is as long as the text, which relies on fold never writing more units than it
    // reads.
    folded.resize(searchFold::fold(reinterpret_cast<const char16_t*>(text.utf16()),
                                   std::size_t(text.size()), folded.data()));
    return std::u16string(trimmed(folded));
}

std::u16string comparedFieldText(QStringView text, int width)
{
    // Encoding into a field of spaces and decoding it again gives the text as a record would hold
    // it; comparedText then trims the padding.
    QByteArray field(width, ' ');
    cp932::encodeField(text, field.data(), std::size_t(width));
    return comparedText(cp932::decode(field));
}

std::vector<EntryCandidates> findTextCandidates(const DifficultyTable& table, const SongList& list)
{
    const std::size_t entryCount = table.entries.size();
    std::vector<TextKeys> titles;
    std::vector<TextKeys> artists;
    titles.reserve(entryCount);
    artists.reserve(entryCount);
    for (const TableEntry& entry : table.entries) {
        titles.emplace_back(entry.title, titleBytes);
        artists.emplace_back(entry.artist, artistBytes);
    }
    // The entries under each form of their titles; the keys stay where they
    // are from here on.
    std::unordered_map<std::u16string_view, std::vector<std::uint32_t>> byTitle;
    for (std::size_t e = 0; e < entryCount; ++e) {
        // An entry without a title is not indexed, gets no candidates and ends as Missing.
        if (titles[e].whole.empty())
            continue;
        // The map's keys are views into titles. Short strings keep their characters inside the
        // object, so growing or reordering that vector would leave these views dangling.
        byTitle[titles[e].whole].push_back(std::uint32_t(e));
        // Without this test an entry whose two forms are equal would stand twice under one title,
        // and each of its rows would be reported twice.
        if (titles[e].field != titles[e].whole)
            byTitle[titles[e].field].push_back(std::uint32_t(e));
    }
    using Hit = std::pair<std::uint32_t, std::uint32_t>; // entry, row
    const std::vector<Hit> hits = gatherInSlices<Hit>(
        list.recordCount(), [&](std::size_t begin, std::size_t end, std::vector<Hit>& out) {
            char16_t title[SongList::maxCellLength];
            char16_t artist[SongList::maxCellLength];
            for (std::size_t row = begin; row < end; ++row) {
                const auto found = byTitle.find(comparedCell(list, row, cell::Title, title));
                if (found == byTitle.end())
                    continue;
                const std::u16string_view rowArtist = comparedCell(list, row, cell::Artist, artist);
                for (const std::uint32_t e : found->second) {
                    // An entry without an artist takes every row with its title; byTitleOnly below
                    // records this, so that settle does not call a lone unconfirmed location
                    // Found.
                    if (artists[e].whole.empty() || artists[e].matches(rowArtist))
                        out.push_back({e, std::uint32_t(row)});
                }
            }
        });
    std::vector<EntryCandidates> candidates(entryCount);
    for (std::size_t e = 0; e < entryCount; ++e)
        candidates[e].byTitleOnly = artists[e].whole.empty();
    // Locations are fetched only for rows that hit, not for the whole list.
    for (const auto& [entry, row] : hits)
        candidates[entry].rows.push_back({row, list.cell(row, cell::Location)});
    return candidates;
}

std::vector<EntryMatch> settleByCharts(const DifficultyTable& table,
                                       const std::vector<EntryCandidates>& candidates,
                                       const ChartReader& readChart,
                                       const std::atomic<bool>* cancel)
{
    const auto digests = readCandidateCharts(table, candidates, readChart, cancel);
    // The empty result is shorter than the table; countByLevel and missingEntriesCsv both check
    // for that.
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
        return {}; // nobody waits for the answer: settling it would only delay the stop
    std::vector<EntryMatch> matches;
    matches.reserve(candidates.size());
    for (std::size_t e = 0; e < candidates.size(); ++e)
        matches.push_back(settle(table.entries[e], candidates[e], digests));
    return matches;
}

std::vector<EntryMatch> matchTable(const DifficultyTable& table, const SongList& list,
                                   const ChartReader& readChart)
{
    return settleByCharts(table, findTextCandidates(table, list), readChart);
}

std::vector<LevelCounts> countByLevel(const DifficultyTable& table,
                                      const std::vector<EntryMatch>& matches)
{
    std::vector<LevelCounts> counts;
    QHash<QString, std::size_t> index;
    for (const QString& level : table.levels) {
        // Levels must be distinct, as assembleTable makes them: the index would lead to only the
        // last of two equal ones.
        index.insert(level, counts.size());
        counts.push_back({level});
    }
    // A level's entries are counted before its charts are matched too.
    for (std::size_t e = 0; e < table.entries.size(); ++e) {
        const auto at = index.constFind(table.entries[e].level);
        if (at == index.constEnd())
            continue;
        LevelCounts& level = counts[*at];
        ++level.entries;
        // Found, ambiguous and missing therefore add up to entries only once each entry of the
        // level has a match.
        if (e >= matches.size())
            continue;
        switch (matches[e].status) {
        case EntryStatus::Found:
            ++level.found;
            break;
        case EntryStatus::Ambiguous:
            ++level.ambiguous;
            break;
        case EntryStatus::Missing:
            ++level.missing;
            break;
        }
    }
    return counts;
}
