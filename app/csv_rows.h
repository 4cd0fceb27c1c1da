#pragma once

#include "songdata/list/song_list.h"

#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

// Writes every row as one CSV record (RFC 4180, UTF-8, CR LF): the eleven
// cells as the list holds them, escaped bytes shown as U+FFFD. Returns false
// when the output could not be written.
bool writeCsvRows(const SongList& list, std::FILE* out);

// Writes database records as CSV a run at a time, exactly as writeCsvRows
// writes the list loaded from them: each run is cut into parts that are
// formatted straight from the records' bytes side by side, one part per
// core, and written in order. The parts' room is kept from one run to the
// next.
class CsvRecordWriter
{
public:
    CsvRecordWriter(DisplayEncoding shown, std::FILE* out);
    // Returns false when the output could not be written.
    bool write(const char* records, std::size_t count);

private:
    DisplayEncoding m_shown;
    std::FILE* m_out;
    std::vector<std::string> m_parts; // the text of each part of a run
};

// Writes one CSV record of the given fields, as writeCsvRows writes a row.
bool writeCsvRecord(const QStringList& fields, std::FILE* out);
