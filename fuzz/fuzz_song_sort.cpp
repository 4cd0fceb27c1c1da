// Header clicks on a few rows, against a plain stable sort.
//
// The input is the options byte (fuzz_rows.h; bit 6 marks the rows whose
// midi byte is odd), a byte n, the n clicks (a byte each: the column, byte / 2
// mod 11, descending when odd), then the rows.
//
// Checked after every click, the list as the earlier clicks left it:
// sortedOrder gives the order std::stable_sort gives with compareCells on
// the cells as the list shows them (reversed for a descending sort, equal
// cells keeping their order either way); sortRows applies that order to the
// cells, the marks and the loaded bytes.
#include "fuzz_rows.h"
#include "songdata/compare/cell_compare.h"
#include "songdata/list/song_sort.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace {

std::vector<std::uint32_t> stableOrder(const SongList& list, int column, SortOrder order)
{
    std::vector<QString> cells(list.recordCount());
    for (std::size_t row = 0; row < cells.size(); ++row)
        cells[row] = list.cell(row, column);
    std::vector<std::uint32_t> rows(cells.size());
    std::iota(rows.begin(), rows.end(), 0u);
    std::stable_sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = compareCells(cells[a], cells[b]);
        return order == SortOrder::Ascending ? c < 0 : c > 0;
    });
    return rows;
}

std::vector<bool> marksOf(const SongList& list)
{
    std::vector<bool> marks(list.recordCount());
    for (std::size_t row = 0; row < marks.size(); ++row)
        marks[row] = list.isMarked(row);
    return marks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const unsigned char options = data[0];
    const std::size_t given = std::min<std::size_t>(data[1], size - 2);
    const unsigned char* const click = data + 2;
    const unsigned char* const rows = click + given;
    const std::vector<RecordBytes> records =
        fuzzRows::recordsOf(options, rows, std::size_t(data + size - rows));
    // A list of many rows takes seconds a click under the instrumentation: it
    // gets two clicks, and its cells are checked through its loaded bytes,
    // which they are read from.
    const bool big = records.size() > 512;
    const std::size_t clicks = big ? std::min<std::size_t>(given, 2) : given;
    SongList list = fuzzRows::listOf(records, fuzzRows::encodingOf(options));
    if (options & 64) {
        for (std::size_t row = 0; row < records.size(); ++row) {
            if (records[row][recordLayout::midiOffset] & 1)
                list.toggleMark(row);
        }
    }

    std::vector<std::size_t> origin(records.size()); // the record each row was loaded from
    std::iota(origin.begin(), origin.end(), std::size_t(0));
    for (std::size_t i = 0; i < clicks; ++i) {
        const int column = (click[i] / 2) % cell::Count;
        const SortOrder order = click[i] % 2 ? SortOrder::Descending : SortOrder::Ascending;
        const auto cells = big ? decltype(fuzzRows::cellsOf(list))() : fuzzRows::cellsOf(list);
        const std::vector<bool> marks = marksOf(list);
        const std::vector<std::uint32_t> expected = stableOrder(list, column, order);
        if (!big && sortedOrder(list, column, order) != expected)
            std::abort();
        if (sortRows(list, column, order) != expected)
            std::abort();
        const std::vector<std::size_t> before = origin;
        for (std::size_t row = 0; row < expected.size(); ++row) {
            origin[row] = before[expected[row]];
            if (list.isMarked(row) != marks[expected[row]] ||
                list.loadedRow(row) != records[origin[row]])
                std::abort();
            for (int c = 0; c < cell::Count && !big; ++c) {
                if (list.cell(row, c) != cells[expected[row]][c])
                    std::abort();
            }
        }
    }
    return 0;
}
