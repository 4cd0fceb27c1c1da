#pragma once

#include <cstdint>
#include <vector>

// Where each row of the list was loaded, and where each loaded row is now:
// a name for a row that no sort changes, so that what is remembered about
// rows (an undo step) still finds them after the list was re-sorted.
class LoadOrder
{
public:
    // Rows in the order they were loaded. That order needs no memory: a
    // load takes none beyond the rows, so only a sort can run out of it.
    LoadOrder() = default;

    std::uint32_t loadIndex(std::size_t row) const
    {
        return m_loadIndex.empty() ? std::uint32_t(row) : m_loadIndex[row];
    }
    std::size_t rowOf(std::uint32_t loadIndex) const
    {
        return m_rowOf.empty() ? loadIndex : m_rowOf[loadIndex];
    }

    // After the list was put in order (order[k] is the row that became k).
    LoadOrder reordered(const std::vector<std::uint32_t>& order) const;

private:
    std::vector<std::uint32_t> m_loadIndex; // by row; empty while in load order
    std::vector<std::uint32_t> m_rowOf;     // by load index; the same
};
