#include "songdata/load_order.h"

LoadOrder::LoadOrder(std::size_t rows) : m_loadIndex(rows), m_rowOf(rows)
{
    for (std::size_t i = 0; i < rows; ++i) {
        m_loadIndex[i] = std::uint32_t(i);
        m_rowOf[i] = std::uint32_t(i);
    }
}

LoadOrder LoadOrder::reordered(const std::vector<std::uint32_t>& order) const
{
    LoadOrder moved;
    moved.m_loadIndex.resize(order.size());
    moved.m_rowOf.resize(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::uint32_t load = m_loadIndex[order[k]];
        moved.m_loadIndex[k] = load;
        moved.m_rowOf[load] = std::uint32_t(k);
    }
    return moved;
}
