#pragma once

#include "app/position_list.h"

#include <cstdint>
#include <optional>
#include <vector>

// The rows a position list marks among rows rows. Ranges come in any order
// and may overlap; each costs the same whatever its length (it only counts
// where it starts and where it ends), and ranges() joins them in one pass
// over the rows, so memory is bounded by the rows and time is linear in the
// list and the rows.
class MarkedPositions
{
public:
    explicit MarkedPositions(std::size_t rows);

    void add(PositionRange range);

    // The first range added that reaches past the rows (none of it is
    // marked), if any.
    const std::optional<PositionRange>& outOfRange() const { return m_outOfRange; }

    // The marked positions as ranges in order, none touching the next.
    std::vector<PositionRange> ranges() const;

private:
    // starts minus ends of the ranges at each position: a position is marked
    // where the sum up to it is above zero. A list holds fewer than 2^32
    // ranges (each takes at least two characters of 64 MB), so the sums fit.
    // Empty until a range within the rows is added.
    std::vector<std::uint32_t> m_changes;
    std::size_t m_rows;
    std::optional<PositionRange> m_outOfRange;
};
