#pragma once

#include "songdata/list/song_list.h"
#include "songdata/list/song_query.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What the find bar lets through: the rows matching the typed text, and with
// markedOnly only those marked when it was applied; with onlyLoaded, only
// the rows loaded at those indexes, their stored rows (rows picked for
// review, which no sort changes).
struct RowFilter
{
    RowFilter(QString text = {}, bool markedOnly = false,
              std::shared_ptr<const std::vector<std::uint32_t>> onlyLoaded = {})
        : text(std::move(text)), markedOnly(markedOnly), onlyLoaded(std::move(onlyLoaded))
    {}

    QString text;
    bool markedOnly = false;
    std::shared_ptr<const std::vector<std::uint32_t>> onlyLoaded;

    bool passesEverything() const;
};

// The rows a filter lets through, as row numbers of the whole list top to
// bottom: four bytes per shown row, nothing while everything is shown.
// Shown positions (what a view counts) map to list rows and back.
class ShownRows
{
public:
    bool isFiltering() const { return m_filtering; }
    std::size_t count(const SongList& list) const
    {
        return m_filtering ? m_rows.size() : list.recordCount();
    }
    std::size_t listRow(std::size_t shown) const { return m_filtering ? m_rows[shown] : shown; }
    // The shown position of a list row; none when it is hidden.
    std::optional<std::size_t> shownPosition(std::size_t listRow) const;
    // The first and last shown positions of the shown rows among the list
    // rows first … last; none when all of those are hidden.
    std::optional<std::pair<std::size_t, std::size_t>> shownSpan(std::size_t first,
                                                                 std::size_t last) const;
    const std::vector<std::uint32_t>& rows() const { return m_rows; }

    // The rows filter lets through in list. Typing on narrows the rows kept
    // by previous rather than checking every row again.
    static ShownRows applied(const SongList& list, const RowFilter& filter,
                             const ShownRows& previous, const RowFilter& previousFilter);
    // The same rows after the list was reordered: newRowOf[old] is the row
    // that old became.
    ShownRows reordered(const std::vector<std::uint32_t>& newRowOf) const;

private:
    std::vector<std::uint32_t> m_rows;
    bool m_filtering = false;
};
