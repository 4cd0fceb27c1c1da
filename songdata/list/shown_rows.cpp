#include "songdata/list/shown_rows.h"

#include "songdata/list/song_filter.h"

#include <algorithm>

bool RowFilter::passesEverything() const
{
    return !markedOnly && !onlyLoaded && SongQuery(text).isEmpty();
}

std::optional<std::size_t> ShownRows::shownPosition(std::size_t listRow) const
{
    if (!m_filtering)
        return listRow;
    const auto found = std::lower_bound(m_rows.begin(), m_rows.end(), listRow);
    if (found == m_rows.end() || *found != listRow)
        return std::nullopt;
    return std::size_t(found - m_rows.begin());
}

std::optional<std::pair<std::size_t, std::size_t>> ShownRows::shownSpan(std::size_t first,
                                                                        std::size_t last) const
{
    if (!m_filtering)
        return std::pair(first, last);
    // Shown rows are list rows top to bottom, so a range of list rows is a
    // range of shown positions.
    const auto begin = std::lower_bound(m_rows.begin(), m_rows.end(), first);
    const auto end = std::upper_bound(begin, m_rows.end(), last);
    if (begin == end)
        return std::nullopt;
    return std::pair(std::size_t(begin - m_rows.begin()), std::size_t(end - m_rows.begin()) - 1);
}

namespace {

// The list rows of the rows loaded at these indexes, top to bottom; marked
// ones only when asked.
std::vector<std::uint32_t> listRowsOf(const SongList& list,
                                      const std::vector<std::uint32_t>& loaded, bool markedOnly)
{
    std::vector<std::uint32_t> rows;
    rows.reserve(loaded.size());
    for (const std::uint32_t index : loaded) {
        if (index >= list.recordCount())
            continue;
        const std::size_t row = list.displayRow(SongList::Stored{index});
        if (!markedOnly || list.isMarked(row))
            rows.push_back(std::uint32_t(row));
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

ShownRows ShownRows::applied(const SongList& list, const RowFilter& filter,
                             const ShownRows& previous, const RowFilter& previousFilter)
{
    ShownRows shown;
    if (filter.passesEverything())
        return shown;
    shown.m_filtering = true;
    const SongQuery query(filter.text);
    // The marked-only rows are those marked when it was turned on, so they
    // are taken afresh only then; a word typed on checks only the rows left.
    const bool narrowing = previous.isFiltering() &&
                           filter.markedOnly == previousFilter.markedOnly &&
                           filter.onlyLoaded == previousFilter.onlyLoaded &&
                           query.narrows(SongQuery(previousFilter.text));
    if (narrowing)
        shown.m_rows = filterRows(list, query, previous.m_rows);
    else if (filter.onlyLoaded)
        shown.m_rows =
            filterRows(list, query, listRowsOf(list, *filter.onlyLoaded, filter.markedOnly));
    else if (filter.markedOnly)
        shown.m_rows = filterRows(list, query, list.markedRows());
    else
        shown.m_rows = filterRows(list, query);
    shown.m_rows.shrink_to_fit();
    return shown;
}

ShownRows ShownRows::reordered(const std::vector<std::uint32_t>& newRowOf) const
{
    ShownRows moved;
    moved.m_filtering = m_filtering;
    if (!m_filtering)
        return moved;
    // A flag per list row puts the moved rows back in top-to-bottom order
    // in one pass, without sorting them.
    std::vector<bool> isShown(newRowOf.size(), false);
    for (const std::uint32_t row : m_rows)
        isShown[newRowOf[row]] = true;
    moved.m_rows.reserve(m_rows.size());
    for (std::size_t row = 0; row < isShown.size(); ++row) {
        if (isShown[row])
            moved.m_rows.push_back(std::uint32_t(row));
    }
    return moved;
}
