#pragma once

#include "songdata/list/song_list.h"
#include "songdata/tables/chart_digest.h"
#include "songdata/tables/difficulty_table.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Which rows of a song list hold the charts of a difficulty table. Records
// hold no hash, so matching runs in two steps: the texts pick candidate
// rows, then the chart files that the candidates' locations name settle
// what the texts leave open. The first step reads the list; the second
// reads only files, so it can run on another thread while the list changes.

// A row whose title and artist read like an entry's, with the location
// its chart file is at (as the list shows it).
struct ChartCandidate
{
    std::uint32_t row; // 0-based, in the list's order when it was matched
    QString location;
};

struct EntryCandidates
{
    std::vector<ChartCandidate> rows; // top to bottom
    // The entry names no artist: its title alone found these rows, which
    // only the chart files can confirm.
    bool byTitleOnly = false;
};

// The form in which titles and artists are compared: folded as the find bar
// folds them, without spaces at either end.
std::u16string comparedText(QStringView text);

// The entry's title or artist as a record field of width bytes would hold
// it: in code page 932, cut to the field (a double-byte character cut in
// two keeps its first byte, as a record written from it does), compared.
std::u16string comparedFieldText(QStringView text, int width);

// Step one: for each entry, the rows whose title, and artist unless the
// entry names none, compare equal to the entry's as given or as the record
// field would hold it. Rows are looked at once each, on every core.
std::vector<EntryCandidates> findTextCandidates(const DifficultyTable& table, const SongList& list);

enum class EntryStatus { Found, Ambiguous, Missing };

struct EntryMatch
{
    EntryStatus status = EntryStatus::Missing;
    // Found: the rows of the one chart (one row, or rows at one location);
    // Ambiguous: every candidate left; Missing: none.
    std::vector<std::uint32_t> rows;
};

// The digest of the chart at a location, none when it cannot be read; its
// SHA-256 only when withSha256 asks for it (an entry without an MD5).
using ChartReader =
    std::function<std::optional<ChartDigest>(const QString& location, bool withSha256)>;

// Step two: where an entry has an MD5 (or else a SHA-256) and a candidate's
// chart file can be read, an equal digest finds the entry at that location
// and a different one rules the candidate out. Only candidates' files are
// read, each location once, side by side on every core. Without a chart to
// confirm it, an entry is found when one location is left and its artist
// matched too; several locations, or a title alone, leave it ambiguous.
// A set cancel flag stops the reading and the answer is then empty.
std::vector<EntryMatch> settleByCharts(const DifficultyTable& table,
                                       const std::vector<EntryCandidates>& candidates,
                                       const ChartReader& readChart,
                                       const std::atomic<bool>* cancel = nullptr);

// Both steps at once, for a list that stays as it is meanwhile.
std::vector<EntryMatch> matchTable(const DifficultyTable& table, const SongList& list,
                                   const ChartReader& readChart);

struct LevelCounts
{
    QString level;
    int entries = 0;
    int found = 0;
    int ambiguous = 0;
    int missing = 0;
};

// One line per level of the table, in its order: its entries, and how many
// of them the matches found, left ambiguous or missed (none yet where there
// are no matches, while the charts are still read).
std::vector<LevelCounts> countByLevel(const DifficultyTable& table,
                                      const std::vector<EntryMatch>& matches);
