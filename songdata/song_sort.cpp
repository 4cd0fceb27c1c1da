#include "song_sort.h"

#include "cell_compare.h"

#include <algorithm>
#include <numeric>

std::vector<std::uint32_t> sortedOrder(const SongList& list, int column, SortOrder order)
{
    const std::size_t n = list.recordCount();
    std::vector<CellKey> keys(n);
    char16_t units[SongList::maxCellLength];
    for (std::size_t i = 0; i < n; ++i) {
        const int length = list.cellUnits(i, column, units);
        keys[i] = cellKey(QStringView(units, length));
    }

    const auto compare = [&](std::uint32_t a, std::uint32_t b) {
        bool decided;
        const int byKey = compareKeys(keys[a], keys[b], decided);
        if (decided)
            return byKey;
        char16_t x[SongList::maxCellLength], y[SongList::maxCellLength];
        const int xn = list.cellUnits(a, column, x);
        const int yn = list.cellUnits(b, column, y);
        return compareCells(QStringView(x, xn), QStringView(y, yn));
    };

    std::vector<std::uint32_t> rows(n);
    std::iota(rows.begin(), rows.end(), 0u);
    if (order == SortOrder::Ascending)
        std::stable_sort(rows.begin(), rows.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
    else
        std::stable_sort(rows.begin(), rows.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return compare(b, a) < 0; });
    return rows;
}

std::vector<std::uint32_t> sortRows(SongList& list, int column, SortOrder order)
{
    std::vector<std::uint32_t> rows = sortedOrder(list, column, order);
    list.reorder(rows);
    return rows;
}
