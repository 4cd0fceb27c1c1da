#pragma once

#include <cstdint>
#include <vector>

// Where each row of the list was loaded, and where each loaded row is now:
// a name for a row that no sort changes, so that what is remembered about
// rows (an undo step) still finds them after the list was re-sorted.
class LoadOrder
{
public:
    // Rows in the order they were loaded.
    explicit LoadOrder(std::size_t rows = 0);

    std::uint32_t loadIndex(std::size_t row) const { return m_loadIndex[row]; }
    std::size_t rowOf(std::uint32_t loadIndex) const { return m_rowOf[loadIndex]; }

    // After the list was put in order (order[k] is the row that became k).
    LoadOrder reordered(const std::vector<std::uint32_t>& order) const;

private:
    std::vector<std::uint32_t> m_loadIndex; // by row
    std::vector<std::uint32_t> m_rowOf;     // by load index
};
