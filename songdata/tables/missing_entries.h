#pragma once

#include "songdata/files/file_result.h"
#include "songdata/tables/difficulty_table.h"
#include "songdata/tables/table_matching.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The missing entries of the given levels (all levels when none are given),
// in the table's order, as CSV (UTF-8, CR LF, a header line): level, title,
// artist, md5, url, url_diff. A list of charts to fetch later.
QByteArray missingEntriesCsv(const DifficultyTable& table, const std::vector<EntryMatch>& matches,
                             const QStringList& levels);

// The same, written whole to path.
FileResult writeMissingEntries(const QString& path, const DifficultyTable& table,
                               const std::vector<EntryMatch>& matches, const QStringList& levels);

// One CSV field: quoted, with every quote doubled, when it holds a comma, a
// quote or a line break.
QByteArray csvField(const QString& text);
