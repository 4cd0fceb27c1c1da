#include "songdata/list/presorted_order.h"

#include "songdata/compare/cell_compare.h"
#include "songdata/parallel/parallel_for.h"

#include <atomic>

namespace {

constexpr std::size_t pairsPerPart = 16384;

// What the pairs of neighbouring rows show: the sign of each pair's
// comparison, and whether any pair rises or falls.
struct Neighbours
{
    std::vector<std::int8_t> signs; // of row i against row i + 1
    bool rises = false;
    bool falls = false;
};

int sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Neighbours compareNeighbours(const SongList& list, int column)
{
    const std::size_t pairs = list.recordCount() - 1;
    Neighbours found;
    found.signs.resize(pairs);
    const Parts parts(pairs, pairsPerPart);
    std::vector<std::uint8_t> rises(parts.size(), 0);
    std::vector<std::uint8_t> falls(rises.size(), 0);
    // Once the rows both rise and fall somewhere, the rest need no look.
    std::atomic<bool> mixed{false};
    parallelFor(parts, [&](std::size_t part, std::size_t begin, std::size_t end) {
        char16_t a[SongList::maxCellLength], b[SongList::maxCellLength];
        char16_t* current = a;
        char16_t* next = b;
        int currentLength = list.cellUnits(begin, column, current);
        bool up = false, down = false;
        // Rows in display order lie all over memory after a sort: each is
        // asked for ahead, its fields first and its text when they are in.
        constexpr std::size_t fieldsAhead = 32;
        constexpr std::size_t textAhead = 16;
        const bool text = cell::isText(column);
        for (std::size_t i = begin; i < end && !(up && down); ++i) {
            if (i + fieldsAhead <= end)
                list.prefetchRow(i + fieldsAhead);
            if (text && i + textAhead <= end)
                list.prefetchText(i + textAhead);
            const int nextLength = list.cellUnits(i + 1, column, next);
            const int s = sign(
                compareCells(QStringView(current, currentLength), QStringView(next, nextLength)));
            found.signs[i] = std::int8_t(s);
            up = up || s < 0;
            down = down || s > 0;
            std::swap(current, next);
            currentLength = nextLength;
            if ((i & 1023) == 0 && mixed.load(std::memory_order_relaxed))
                break;
        }
        rises[part] = up;
        falls[part] = down;
        if (up && down)
            mixed = true;
    });
    for (std::size_t part = 0; part < rises.size(); ++part) {
        found.rises = found.rises || rises[part];
        found.falls = found.falls || falls[part];
    }
    return found;
}

std::vector<std::uint32_t> asTheyAre(std::size_t n)
{
    std::vector<std::uint32_t> rows(n);
    for (std::size_t i = 0; i < n; ++i)
        rows[i] = std::uint32_t(i);
    return rows;
}

// Runs end where neighbours differ; identical cells stay in one run.
std::vector<std::uint32_t> runsReversed(const std::vector<std::int8_t>& signs)
{
    const std::size_t n = signs.size() + 1;
    std::vector<std::uint32_t> rows;
    rows.reserve(n);
    std::size_t end = n;
    for (std::size_t begin = n - 1;; --begin) {
        if (begin == 0 || signs[begin - 1] != 0) {
            for (std::size_t i = begin; i < end; ++i)
                rows.push_back(std::uint32_t(i));
            end = begin;
        }
        if (begin == 0)
            break;
    }
    return rows;
}

} // namespace

std::optional<std::vector<std::uint32_t>> presortedOrder(const SongList& list, int column,
                                                         SortOrder order)
{
    if (list.recordCount() < 2)
        return asTheyAre(list.recordCount());
    const Neighbours found = compareNeighbours(list, column);
    if (found.rises && found.falls)
        return std::nullopt;
    const bool ascending = order == SortOrder::Ascending;
    // Rows that neither rise nor fall are all identical and stay put.
    const bool inPlace = ascending ? !found.falls : !found.rises;
    return inPlace ? asTheyAre(list.recordCount()) : runsReversed(found.signs);
}
