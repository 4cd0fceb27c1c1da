#pragma once

#include "fetch/table_source.h"
#include "songdata/list/song_list.h"
#include "songdata/tables/chart_locations.h"
#include "songdata/tables/table_matching.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <vector>

// The difficulty table commands of torvin-cli: listing what a database
// holds of a table, and marking it for an export.

// Reads the table at address (a path or an http or https address), waiting
// for the fetch.
FetchedTable fetchTableNow(const QString& address);

// What the options choose: the levels (all when empty) and where chart
// files are read.
struct TableChoice
{
    QStringList levels;
    ChartLocations charts;
};

// The entries of the chosen levels, matched against list; a level the table
// does not have is an error (message set, false returned).
bool matchChosenEntries(const DifficultyTable& table, const SongList& list,
                        const TableChoice& choice, std::vector<EntryMatch>& matches,
                        QString& message);

// One CSV record per entry of the chosen levels, in the table's order:
// level, title, artist, md5, status, rows (1-based, separated by spaces).
bool writeTableCsv(const DifficultyTable& table, const std::vector<EntryMatch>& matches,
                   const TableChoice& choice, bool header, std::FILE* out);

// One line per chosen level: entries, found, ambiguous, missing.
QStringList levelSummary(const DifficultyTable& table, const std::vector<EntryMatch>& matches,
                         const TableChoice& choice);
