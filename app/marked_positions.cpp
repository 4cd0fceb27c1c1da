#include "app/marked_positions.h"

MarkedPositions::MarkedPositions(std::size_t rows) : m_rows(rows) {}

void MarkedPositions::add(PositionRange range)
{
    if (range.last > m_rows) {
        if (!m_outOfRange)
            m_outOfRange = range;
        return;
    }
    // A count per row is taken only once a range marks any: a list that
    // names no row costs nothing at a million rows.
    if (m_changes.empty())
        m_changes.assign(m_rows + 1, 0);
    ++m_changes[range.first - 1];
    --m_changes[range.last];
}

std::vector<PositionRange> MarkedPositions::ranges() const
{
    std::vector<PositionRange> marked;
    std::uint32_t covering = 0;
    for (std::size_t i = 0; i + 1 < m_changes.size(); ++i) {
        const bool was = covering > 0;
        covering += m_changes[i];
        if (covering > 0 && !was)
            marked.push_back({i + 1, i + 1});
        else if (covering > 0)
            marked.back().last = i + 1;
    }
    return marked;
}
