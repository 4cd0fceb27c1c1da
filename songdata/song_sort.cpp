/*
 * Sorts the rows of a song list by one column and gives their row numbers in the new order.
 * ColumnKeys turns each cell into a SortItem with a key of fixed size, working on parts of the
 * list side by side. parallelSort then orders the items, and compare looks past the keys only
 * where they tie. Identical cells are ordered by row number, so no two items are ever equal and
 * the result does not depend on how the work was split. sortedOrder leaves the list as it is;
 * sortRows also applies the order to it.
 */
#include "songdata/song_sort.h"

#include "songdata/cell_compare.h"
#include "songdata/parallel_for.h"
#include "songdata/sort_key.h"

#include <algorithm>
#include <cstring>

namespace {

// One row's place in the sort, held by value so that sorting compares
// adjacent memory and only rows whose keys are equal look further.
struct SortItem
{
    // high and low form one key, compared high first. Equal keys do not yet mean equal cells; the
    // fields below help to settle those.
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::uint64_t units = 0; // a short cell's own units, to order equal keys
    std::uint32_t row = 0;
    std::uint32_t group = 0; // rows of identical bytes share one
    std::uint8_t isText = 0;
    // The key holds the whole folded text, or the whole number, so nothing was cut off.
    std::uint8_t exact = 0;
    std::uint8_t short_ = 0; // units holds the whole cell
};

// A short cell's units packed first to last, so that comparing the numbers
// compares the texts unit by unit, the shorter first; none may be NUL.
bool packUnits(const char16_t* units, int length, std::uint64_t& packed)
{
    // Four units of 16 bits fill the 64 bits.
    if (length > 4)
        return false;
    packed = 0;
    for (int i = 0; i < length; ++i) {
        // An unused place is 0 as well, so a text ending in NUL would pack like the same text
        // without it.
        if (units[i] == 0)
            return false;
        // The first unit takes the highest bits: "AB" gives 0x0041004200000000, which is below
        // "ABC" with 0x0041004200430000.
        packed |= std::uint64_t(units[i]) << (16 * (3 - i));
    }
    return true;
}

// Covers the same things as sameBytes, the count of trailing spaces included. Different texts may
// still share a hash, so a match has to be confirmed by sameBytes.
std::uint64_t hashOf(const SongList::EncodedText& text)
{
    std::uint64_t h = 14695981039346656037ULL ^ std::uint64_t(text.trailingSpaces);
    for (int i = 0; i < text.length; ++i)
        h = (h ^ static_cast<unsigned char>(text.bytes[i])) * 1099511628211ULL;
    return h;
}

bool sameBytes(const SongList::EncodedText& x, const SongList::EncodedText& y)
{
    return x.length == y.length && x.trailingSpaces == y.trailingSpaces &&
           (x.length == 0 || std::memcmp(x.bytes, y.bytes, std::size_t(x.length)) == 0);
}

// The fewest rows worth a part of their own: a list of fewer than 32768 rows is handled as one
// part.
constexpr std::size_t rowsPerPart = 16384;

// The columns whose cells are read through encodedText; cells of the others are read through
// cellUnits alone.
bool isTextColumn(int column)
{
    return column == cell::Title || column == cell::Artist || column == cell::Genre ||
           column == cell::Location;
}

// Holds the items of one column and what it takes to tell equal keys apart. It refers to the list
// without copying it, so the list must outlive it and keep its order while items are being
// compared.
class ColumnKeys
{
public:
    ColumnKeys(const SongList& list, int column)
        : m_list(list), m_column(column), m_items(list.recordCount()), m_folded(list.recordCount()),
          m_arenas(partCount(list.recordCount(), rowsPerPart))
    {
        parallelFor(m_items.size(), rowsPerPart,
                    [this](std::size_t part, std::size_t begin, std::size_t end) {
                        char16_t units[SongList::maxCellLength];
                        for (std::size_t i = begin; i < end; ++i)
                            m_items[i] = itemFor(part, std::uint32_t(i), units);
                    });
        // Has to come after the pass above, in which itemFor sets each group to the row's own
        // number.
        if (isTextColumn(column))
            groupIdenticalBytes();
    }

    // The caller sorts these in place. m_folded stays in row order, which is why it is looked up
    // by an item's row and not by its position.
    std::vector<SortItem>& items() { return m_items; }

    // 0 only for identical cells.
    int compare(const SortItem& x, const SortItem& y) const
    {
        // Numbers come before texts in ascending order, whatever their keys.
        if (x.isText != y.isText)
            return x.isText ? 1 : -1;
        if (x.high != y.high)
            return x.high < y.high ? -1 : 1;
        if (x.low != y.low)
            return x.low < y.low ? -1 : 1;
        // Catches copies of one title before any text is read. Outside the text columns each row
        // is its own group, so this holds only for a row compared with itself.
        if (x.group == y.group)
            return 0;
        if (!x.exact || !y.exact) {
            if (!x.isText) // numbers too long for a key
                return compareCellsOf(x.row, y.row);
            // The keys tie but at least one text is longer than its key, so the folded texts
            // decide; if they tie too, the cells' own units do below.
            if (const int c = compareFolded(x, y); c != 0)
                return c;
        }
        if (x.short_ && y.short_)
            return x.units == y.units ? 0 : (x.units < y.units ? -1 : 1);
        return compareExactCells(x.row, y.row);
    }

private:
    // Where the folded text of a row lies when its key could not hold all of it. Lengths are kept
    // in a byte, so a cell may have at most 255 units.
    struct Folded
    {
        std::uint32_t start = 0;
        std::uint16_t arena = 0;
        std::uint8_t length = 0;   // without trailing spaces
        std::uint8_t trailing = 0; // spaces after them
    };

    SortItem itemFor(std::size_t part, std::uint32_t row, char16_t* units)
    {
        const int length = m_list.cellUnits(row, m_column, units);
        char16_t folded[SongList::maxCellLength];
        const SortKey key = sortKey(QStringView(units, length), folded);
        SortItem item;
        item.row = row;
        item.group = row;
        item.short_ = packUnits(units, length, item.units);
        item.high = key.high;
        item.low = key.low;
        item.isText = key.isText;
        item.exact = key.exact;
        // An exact text can be rebuilt from its key by foldedOf, so only the others need a copy.
        if (key.isText && !key.exact)
            keepFolded(part, row, folded, length);
        return item;
    }

    void keepFolded(std::size_t part, std::uint32_t row, const char16_t* units, int length)
    {
        int trimmed = length;
        while (trimmed > 0 && units[trimmed - 1] == u' ')
            --trimmed;
        std::vector<char16_t>& arena = m_arenas[part];
        // The start is an offset, not a pointer, because the arena may move its memory as it
        // grows. A text of "AB" and two spaces stores two units and a trailing count of 2.
        m_folded[row] = {std::uint32_t(arena.size()), std::uint16_t(part), std::uint8_t(trimmed),
                         std::uint8_t(length - trimmed)};
        arena.insert(arena.end(), units, units + trimmed);
    }

    // Many rows share a title (one song, several charts): rows of identical
    // bytes get one group, so that telling them apart in the sort needs no
    // look at their text.
    void groupIdenticalBytes()
    {
        const std::size_t n = m_items.size();
        std::vector<std::uint64_t> hashes(n);
        parallelFor(n, rowsPerPart, [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                hashes[i] = hashOf(m_list.encodedText(i, m_column));
        });
        // A power of two lets a mask replace the division, and at least half the slots stay empty,
        // so each probe below comes to an end. Three rows get 8 slots.
        std::size_t size = 1;
        while (size < 2 * n)
            size *= 2;
        constexpr std::uint32_t empty = 0xFFFFFFFF;
        std::vector<std::uint32_t> slots(size, empty);
        // Runs in row order on one thread, so a group is named after the first row that has the
        // text. Items are not sorted yet, so i is both position and row number.
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t at = std::size_t(hashes[i]) & (size - 1);
            // Steps to the next slot while another text holds this one, going round from the last
            // slot to the first.
            for (;; at = (at + 1) & (size - 1)) {
                const std::uint32_t other = slots[at];
                if (other == empty) {
                    slots[at] = std::uint32_t(i);
                    break;
                }
                if (hashes[other] == hashes[i] && sameBytes(m_list.encodedText(other, m_column),
                                                            m_list.encodedText(i, m_column))) {
                    m_items[i].group = other;
                    break;
                }
            }
        }
    }

    // The folded text of a row, trailing spaces apart; an exact text has
    // no copy, its key being all of it.
    void foldedOf(const SortItem& item, const char16_t*& text, int& length, int& trailing,
                  char16_t* scratch) const
    {
        if (!item.exact) {
            const Folded& f = m_folded[item.row];
            text = m_arenas[f.arena].data() + f.start;
            length = f.length;
            trailing = f.trailing;
            return;
        }
        length = 0;
        for (int i = 0; i < sortKeyUnits; ++i) {
            // Undoes the packing of the key: units 0 to 3 come from high and the rest from low, so
            // unit 5 is low shifted right by 32. A zero unit ends the text.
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
        char16_t sx[sortKeyUnits], sy[sortKeyUnits];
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
            // Past its end a text counts as -1, below every unit, so the shorter one comes first.
            // How spaces are split does not matter: "AB " held as 3 and 0 equals "AB " held as 2
            // and 1.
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

    // Cells the collation calls equal. Identical bytes are identical texts,
    // which spares decoding the many copies of one title.
    int compareExactCells(std::uint32_t a, std::uint32_t b) const
    {
        if (isTextColumn(m_column)) {
            const SongList::EncodedText x = m_list.encodedText(a, m_column);
            const SongList::EncodedText y = m_list.encodedText(b, m_column);
            if (x.length == y.length && x.trailingSpaces == y.trailingSpaces &&
                std::memcmp(x.bytes, y.bytes, std::size_t(x.length)) == 0)
                return 0;
        }
        char16_t x[SongList::maxCellLength], y[SongList::maxCellLength];
        const int xn = m_list.cellUnits(a, m_column, x);
        const int yn = m_list.cellUnits(b, m_column, y);
        return compareExactly(QStringView(x, xn), QStringView(y, yn));
    }

    const SongList& m_list;
    const int m_column;
    std::vector<SortItem> m_items;
    std::vector<Folded> m_folded;
    std::vector<std::vector<char16_t>> m_arenas;
};

// Sorts items by before, a strict order, so that the result is the same
// whatever the number of threads: runs sorted side by side, then merged in
// pairs.
template <typename Before> void parallelSort(std::vector<SortItem>& items, const Before& before)
{
    const std::size_t n = items.size();
    const std::size_t parts = partCount(n, rowsPerPart);
    std::vector<std::size_t> bounds(parts + 1);
    // Run p covers bounds[p] up to bounds[p + 1]. With 50000 items in 3 parts the bounds are 0,
    // 16666, 33333 and 50000.
    for (std::size_t p = 0; p <= parts; ++p)
        bounds[p] = n * p / parts;
    parallelFor(parts, 1, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t p = begin; p < end; ++p)
            std::sort(items.begin() + std::ptrdiff_t(bounds[p]),
                      items.begin() + std::ptrdiff_t(bounds[p + 1]), before);
    });
    if (parts == 1)
        return;
    std::vector<SortItem> merged(n);
    // width is how many of the first runs a sorted stretch now spans. Five runs take three rounds,
    // with widths 1, 2 and 4 and with 3, 2 and 1 merges.
    for (std::size_t width = 1; width < parts; width *= 2) {
        const std::size_t pairs = (parts + 2 * width - 1) / (2 * width);
        parallelFor(pairs, 1, [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t pair = begin; pair < end; ++pair) {
                const std::size_t first = bounds[pair * 2 * width];
                // A stretch without a partner gets an empty second half. It still goes through the
                // merge, since the swap below would otherwise lose it.
                const std::size_t middle = bounds[std::min(parts, pair * 2 * width + width)];
                const std::size_t last = bounds[std::min(parts, pair * 2 * width + 2 * width)];
                std::merge(
                    items.begin() + std::ptrdiff_t(first), items.begin() + std::ptrdiff_t(middle),
                    items.begin() + std::ptrdiff_t(middle), items.begin() + std::ptrdiff_t(last),
                    merged.begin() + std::ptrdiff_t(first), before);
            }
        });
        items.swap(merged);
    }
}

} // namespace

std::vector<std::uint32_t> sortedOrder(const SongList& list, int column, SortOrder order)
{
    ColumnKeys keys(list, column);
    std::vector<SortItem>& items = keys.items();
    const bool descending = order == SortOrder::Descending;
    // Identical cells keep their order in both directions.
    parallelSort(items, [&](const SortItem& a, const SortItem& b) {
        const int c = descending ? keys.compare(b, a) : keys.compare(a, b);
        // Row numbers differ, so this settles every tie; std::sort alone promises no order for
        // equal items.
        return c != 0 ? c < 0 : a.row < b.row;
    });
    std::vector<std::uint32_t> rows(items.size());
    parallelFor(items.size(), rowsPerPart, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            rows[i] = items[i].row;
    });
    return rows;
}

std::vector<std::uint32_t> sortRows(SongList& list, int column, SortOrder order)
{
    std::vector<std::uint32_t> rows = sortedOrder(list, column, order);
    // Comes last because the comparisons read cells from the list by their old row numbers.
    list.reorder(rows);
    return rows;
}
