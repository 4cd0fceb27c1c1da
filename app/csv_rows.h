#pragma once

#include "songdata/files/database_loader.h"
#include "songdata/list/song_list.h"

#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

// Writes every row as one CSV record (RFC 4180, UTF-8, CR LF): the eleven
// cells as the list holds them, escaped bytes shown as U+FFFD. Returns false
// when the output could not be written.
bool writeCsvRows(const SongList& list, std::FILE* out);

// Writes database records as CSV exactly as writeCsvRows writes the list
// loaded from them, formatted straight from the records' bytes: each chunk
// of records into a part of its own (side by side, on the threads that
// read them), the parts written in order. The parts' room is kept from one
// chunk to the next.
class CsvRecordWriter : public RecordSink
{
public:
    CsvRecordWriter(DisplayEncoding shown, std::FILE* out);
    // Writes a run of records, one part per core. Returns false when the
    // output could not be written.
    bool write(const char* records, std::size_t count);

    void prepare(std::size_t slots) override;
    void start(std::size_t slot, std::size_t records) override;
    bool add(std::size_t slot, const char* records, std::size_t count) override;
    // Returns false when the output could not be written.
    bool emit(std::size_t slot) override;

private:
    DisplayEncoding m_shown;
    std::FILE* m_out;
    std::vector<std::string> m_parts; // the text of each part in progress
};

// Writes one CSV record of the given fields, as writeCsvRows writes a row.
bool writeCsvRecord(const QStringList& fields, std::FILE* out);
