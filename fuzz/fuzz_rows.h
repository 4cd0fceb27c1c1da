#pragma once

// What the list targets make of their input: a display encoding and a few
// rows, written compactly so that the fuzzer reaches ties, duplicates and
// special characters without spelling out 219 bytes per row.
//
// An options byte comes first:
//   bit 0      UTF-8 recognised
//   bits 1-2   the foreign encoding: 1 CP949, 2 GBK, otherwise none
//   bit 3      rows are raw 219-byte records (a last short one padded with
//              spaces); otherwise compact, below
//   bits 4-5   both set: the rows are repeated up to bigRowCount rows, enough
//              for every step to run in parts on two threads or more, each
//              copy with its copy number in the player byte. Such an input
//              runs for seconds under the fuzzer's instrumentation, so it is
//              the rare case.
//   bits 6-7   left to the target
// A compact row ends at 0x1E; its fields are separated by 0x1F: title,
// genre, artist, location (each cut to its width and padded with spaces),
// then the nine bytes of level, rank, tempo, player, midi and bmp (zeros
// where missing).

#include "songdata/list/song_list.h"
#include "songdata/list/song_record.h"
#include "songdata/text/display_decoding.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace fuzzRows {

// Past two of the sort's parts (16384 rows) and two of the filter's slices
// (32768 rows).
constexpr std::size_t bigRowCount = 33000;
constexpr unsigned char rowEnd = 0x1E;
constexpr unsigned char fieldEnd = 0x1F;

inline DisplayEncoding encodingOf(unsigned char options)
{
    const unsigned foreign = (options >> 1) & 3;
    return {(options & 1) != 0, foreign == 1   ? ForeignEncoding::Cp949
                                : foreign == 2 ? ForeignEncoding::Gbk
                                               : ForeignEncoding::None};
}

inline RecordBytes blankRecord()
{
    RecordBytes record;
    record.fill(' ');
    std::memset(record.data() + recordLayout::levelOffset, 0,
                std::size_t(recordLayout::locationOffset - recordLayout::levelOffset));
    return record;
}

inline RecordBytes compactRecord(const unsigned char* begin, const unsigned char* end)
{
    struct Field
    {
        int offset;
        int width;
    };
    constexpr Field fields[] = {{recordLayout::titleOffset, recordLayout::titleWidth},
                                {recordLayout::genreOffset, recordLayout::genreWidth},
                                {recordLayout::artistOffset, recordLayout::artistWidth},
                                {recordLayout::locationOffset, recordLayout::locationWidth},
                                {recordLayout::levelOffset, 9}};
    RecordBytes record = blankRecord();
    const unsigned char* p = begin;
    for (const Field& field : fields) {
        const unsigned char* stop = std::find(p, end, fieldEnd);
        const auto n = std::min<std::size_t>(std::size_t(stop - p), std::size_t(field.width));
        std::memcpy(record.data() + field.offset, p, n);
        if (stop == end)
            break;
        p = stop + 1;
    }
    return record;
}

inline std::vector<RecordBytes> recordsOf(unsigned char options, const unsigned char* data,
                                          std::size_t size)
{
    std::vector<RecordBytes> records;
    const unsigned char* const end = data + size;
    if (options & 8) {
        for (const unsigned char* p = data; p < end; p += recordLayout::size) {
            RecordBytes record;
            record.fill(' ');
            std::memcpy(record.data(), p,
                        std::min<std::size_t>(std::size_t(end - p), recordLayout::size));
            records.push_back(record);
        }
    } else {
        for (const unsigned char* p = data; p < end;) {
            const unsigned char* stop = std::find(p, end, rowEnd);
            records.push_back(compactRecord(p, stop));
            p = stop == end ? end : stop + 1;
        }
    }
    if ((options & 0x30) == 0x30 && !records.empty()) {
        const std::size_t described = records.size();
        for (std::size_t i = described; i < bigRowCount; ++i) {
            records.push_back(records[i % described]);
            records.back()[recordLayout::playerOffset] = char(i / described);
        }
    }
    return records;
}

inline SongList listOf(const std::vector<RecordBytes>& records, DisplayEncoding shown)
{
    static_assert(sizeof(RecordBytes) == recordLayout::size, "records lie side by side");
    SongList list;
    if (!records.empty())
        list.appendEncodedRecords(records.front().data(), records.size());
    list.setDisplayEncoding(shown);
    return list;
}

// The list's cells, row by row, as the list shows them.
inline std::vector<std::array<QString, cell::Count>> cellsOf(const SongList& list)
{
    std::vector<std::array<QString, cell::Count>> cells(list.recordCount());
    for (std::size_t row = 0; row < list.recordCount(); ++row)
        for (int column = 0; column < cell::Count; ++column)
            cells[row][column] = list.cell(row, column);
    return cells;
}

} // namespace fuzzRows
