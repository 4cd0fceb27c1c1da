#pragma once

#include <QString>
#include <optional>
#include <vector>

// A run of 1-based display positions, first to last inclusive.
struct PositionRange
{
    std::size_t first = 0;
    std::size_t last = 0;
};

// Positions such as "2,5,9" or "1-1000"; an empty text is no position.
// Returns nothing when the text is not such a list.
std::optional<std::vector<PositionRange>> parsePositionList(const QString& text);
