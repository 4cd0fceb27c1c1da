#pragma once

#include <QString>
#include <cstddef>

// Writes a database of n records made from the real chart titles and
// artists in bench/data/bms-tables.tsv, taken in turn (so each title comes
// back many times, as several charts of one song do), with the table's name
// as the genre; the same bytes for the same n. Returns the path, made once
// per n under the system's temporary folder.
QString realTitlesDatabase(std::size_t n);
