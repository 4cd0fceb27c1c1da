#include "songdata/song_sort.h"

#include "songdata/cell_compare.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// One row's place in the sort, held by value: the first eight folded units
// of a text, or a number, so that the merge sort compares adjacent memory
// and only rows that these cannot order look further.
struct SortItem
{
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::uint32_t row = 0;
    std::uint8_t isText = 0;
    std::uint8_t exact = 0;
};

constexpr int keyUnits = 8;

class ColumnKeys
{
public:
    ColumnKeys(const SongList& list, int column) : m_list(list), m_column(column)
    {
        const std::size_t n = list.recordCount();
        m_items.resize(n);
        m_folded.resize(n);
        char16_t units[SongList::maxCellLength];
        for (std::size_t i = 0; i < n; ++i) {
            const int length = list.cellUnits(i, column, units);
            m_items[i] = itemFor(std::uint32_t(i), units, length);
        }
    }

    std::vector<SortItem>& items() { return m_items; }

    int compare(const SortItem& x, const SortItem& y) const
    {
        if (x.isText != y.isText)
            return x.isText ? 1 : -1;
        if (x.high != y.high)
            return x.high < y.high ? -1 : 1;
        if (x.low != y.low)
            return x.low < y.low ? -1 : 1;
        if (x.exact && y.exact)
            return 0;
        return x.isText ? compareFolded(x, y) : compareCellsOf(x.row, y.row);
    }

private:
    struct Folded
    {
        std::uint32_t start = 0;
        std::uint8_t length = 0;   // without trailing spaces
        std::uint8_t trailing = 0; // spaces after them
    };

    SortItem itemFor(std::uint32_t row, char16_t* units, int length)
    {
        SortItem item;
        item.row = row;
        const CellKey key = cellKey(QStringView(units, length));
        if (key.kind != CellKey::Text) {
            const bool negative = length > 0 && QStringView(units, length).contains(u'-');
            if (key.kind == CellKey::Number)
                item.high = std::uint64_t(key.number) ^ (std::uint64_t(1) << 63);
            else // beyond every number that fits a key
                item.high = negative ? 0 : std::numeric_limits<std::uint64_t>::max();
            item.exact = key.kind == CellKey::Number;
            return item;
        }
        item.isText = 1;
        bool nul = false;
        for (int i = 0; i < length; ++i) {
            units[i] = foldedUnit(units[i]);
            nul = nul || units[i] == 0;
        }
        for (int i = 0; i < keyUnits; ++i) {
            const std::uint64_t unit = i < length ? units[i] : 0;
            std::uint64_t& half = i < 4 ? item.high : item.low;
            half = half << 16 | unit;
        }
        item.exact = length <= keyUnits && !nul;
        if (!item.exact)
            keepFolded(row, units, length);
        return item;
    }

    void keepFolded(std::uint32_t row, const char16_t* units, int length)
    {
        int trimmed = length;
        while (trimmed > 0 && units[trimmed - 1] == u' ')
            --trimmed;
        m_folded[row] = {std::uint32_t(m_units.size()), std::uint8_t(trimmed),
                         std::uint8_t(length - trimmed)};
        m_units.insert(m_units.end(), units, units + trimmed);
    }

    // The folded text of a row, trailing spaces apart; an exact text has
    // no copy, its key being all of it.
    void foldedOf(const SortItem& item, const char16_t*& text, int& length, int& trailing,
                  char16_t* scratch) const
    {
        if (!item.exact) {
            const Folded& f = m_folded[item.row];
            text = m_units.data() + f.start;
            length = f.length;
            trailing = f.trailing;
            return;
        }
        length = 0;
        for (int i = 0; i < keyUnits; ++i) {
            const auto unit = char16_t((i < 4 ? item.high : item.low) >> (16 * (3 - i % 4)));
            if (unit == 0)
                break;
            scratch[length++] = unit;
        }
        trailing = 0;
        text = scratch;
    }

    int compareFolded(const SortItem& x, const SortItem& y) const
    {
        char16_t sx[keyUnits], sy[keyUnits];
        const char16_t *a, *b;
        int an, at, bn, bt;
        foldedOf(x, a, an, at, sx);
        foldedOf(y, b, bn, bt, sy);
        // Equal titles are common (one song, several charts): settle them
        // with one memcmp.
        if (an == bn && at == bt && std::memcmp(a, b, sizeof(char16_t) * std::size_t(an)) == 0)
            return 0;
        const int total = std::max(an + at, bn + bt);
        for (int i = 0; i < total; ++i) {
            const int ua = i < an ? a[i] : (i < an + at ? u' ' : -1);
            const int ub = i < bn ? b[i] : (i < bn + bt ? u' ' : -1);
            if (ua != ub)
                return ua < ub ? -1 : 1;
        }
        return 0;
    }

    int compareCellsOf(std::uint32_t a, std::uint32_t b) const
    {
        char16_t x[SongList::maxCellLength], y[SongList::maxCellLength];
        const int xn = m_list.cellUnits(a, m_column, x);
        const int yn = m_list.cellUnits(b, m_column, y);
        return compareCells(QStringView(x, xn), QStringView(y, yn));
    }

    const SongList& m_list;
    const int m_column;
    std::vector<SortItem> m_items;
    std::vector<Folded> m_folded;
    std::vector<char16_t> m_units;
};

} // namespace

std::vector<std::uint32_t> sortedOrder(const SongList& list, int column, SortOrder order)
{
    ColumnKeys keys(list, column);
    std::vector<SortItem>& items = keys.items();
    if (order == SortOrder::Ascending)
        std::stable_sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
            return keys.compare(a, b) < 0;
        });
    else
        std::stable_sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
            return keys.compare(b, a) < 0;
        });
    std::vector<std::uint32_t> rows;
    rows.reserve(items.size());
    for (const SortItem& item : items)
        rows.push_back(item.row);
    return rows;
}

std::vector<std::uint32_t> sortRows(SongList& list, int column, SortOrder order)
{
    std::vector<std::uint32_t> rows = sortedOrder(list, column, order);
    list.reorder(rows);
    return rows;
}
