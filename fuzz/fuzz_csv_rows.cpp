// The CSV of a few rows (fuzz_rows.h), against the list's cells.
//
// Checked: the output, read back by a plain RFC 4180 reader, is one record
// of eleven fields per row, each the UTF-8 of the cell as the list shows it
// (escaped bytes as U+FFFD); a field is quoted exactly when it holds a
// comma, a quote, CR or LF; every record ends in CR LF. The records writer
// streaming the same records, in two runs cut where bits 6-7 of the options
// say, writes the same bytes.
#include "app/csv_rows.h"
#include "fuzz_rows.h"
#include "songdata/text/cp932.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

template <typename Write> std::string output(Write write)
{
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&buffer, &length);
    if (!out)
        std::abort();
    if (!write(out))
        std::abort();
    std::fclose(out);
    std::string text(buffer, length);
    std::free(buffer);
    return text;
}

bool needsQuotes(const std::string& field)
{
    return field.find_first_of(",\"\r\n") != std::string::npos;
}

// Reads the CSV, checking its form; each field is its unquoted text.
std::vector<std::vector<std::string>> readCsv(const std::string& csv)
{
    std::vector<std::vector<std::string>> records;
    std::size_t i = 0;
    while (i < csv.size()) {
        std::vector<std::string> record;
        for (;;) {
            std::string field;
            if (i < csv.size() && csv[i] == '"') {
                ++i;
                for (;;) {
                    if (i >= csv.size())
                        std::abort(); // an unclosed quote
                    if (csv[i] == '"') {
                        if (i + 1 < csv.size() && csv[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    field += csv[i++];
                }
                if (!needsQuotes(field))
                    std::abort(); // quoted without need
            } else {
                while (i < csv.size() && csv[i] != ',' && csv[i] != '\r' && csv[i] != '\n' &&
                       csv[i] != '"')
                    field += csv[i++];
            }
            record.push_back(field);
            if (i < csv.size() && csv[i] == ',') {
                ++i;
                continue;
            }
            if (csv.compare(i, 2, "\r\n") != 0)
                std::abort(); // a record must end in CR LF
            i += 2;
            break;
        }
        records.push_back(record);
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned char options = data[0];
    const DisplayEncoding shown = fuzzRows::encodingOf(options);
    const std::vector<RecordBytes> records = fuzzRows::recordsOf(options, data + 1, size - 1);
    const SongList list = fuzzRows::listOf(records, shown);

    const std::string csv = output([&](std::FILE* out) { return writeCsvRows(list, out); });
    const auto read = readCsv(csv);
    if (read.size() != list.recordCount())
        std::abort();
    for (std::size_t row = 0; row < read.size(); ++row) {
        if (read[row].size() != cell::Count)
            std::abort();
        for (int column = 0; column < cell::Count; ++column) {
            const QByteArray expected = cp932::displayText(list.cell(row, column)).toUtf8();
            if (read[row][column] != expected.toStdString())
                std::abort();
        }
    }

    const std::size_t cut = records.size() * (options >> 6) / 3;
    const std::string streamed = output([&](std::FILE* out) {
        CsvRecordWriter writer(shown, out);
        const char* const bytes = records.empty() ? nullptr : records.front().data();
        return writer.write(bytes, cut) &&
               writer.write(bytes + cut * recordLayout::size, records.size() - cut) &&
               std::fflush(out) == 0;
    });
    if (streamed != csv)
        std::abort();
    return 0;
}
