/*
 * Carries load indices through a sort, rebuilding both directions together so they stay inverse.
 */
#include "songdata/load_order.h"

LoadOrder LoadOrder::reordered(const std::vector<std::uint32_t>& order) const
{
    LoadOrder moved;
    moved.m_loadIndex.resize(order.size());
    moved.m_rowOf.resize(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::uint32_t load = loadIndex(order[k]);
        moved.m_loadIndex[k] = load;
        // Needs order to be a full permutation: a skipped row's load index would keep 0 or fall
        // outside m_rowOf.
        moved.m_rowOf[load] = std::uint32_t(k);
    }
    return moved;
}
