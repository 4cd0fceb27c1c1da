#include "songdata/list/load_order.h"

#include "songdata/parallel/parallel_for.h"

LoadOrder LoadOrder::reordered(const std::vector<std::uint32_t>& order) const
{
    LoadOrder moved;
    moved.m_loadIndex.resize(order.size());
    moved.m_rowOf.resize(order.size());
    // Each part writes rows of its own, read from all over: every core
    // waits on memory at once.
    parallelFor(order.size(), 65536, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::uint32_t load = loadIndex(order[k]);
            moved.m_loadIndex[k] = load;
            moved.m_rowOf[load] = std::uint32_t(k);
        }
    });
    return moved;
}
