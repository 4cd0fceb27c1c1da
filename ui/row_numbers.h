#pragma once

#include <cstddef>
#include <cstdint>

// The list's rows are numbered four ways, and a number of one kind passed
// where another is meant would name the wrong song once a sort or a filter
// tells them apart. Each kind is its own type, made only by naming it
// (ShownRow{3}), so that the compiler keeps them apart.
template <typename Kind, typename Number> struct RowNumber
{
    Number value;

    friend constexpr bool operator==(RowNumber a, RowNumber b) { return a.value == b.value; }
    friend constexpr bool operator!=(RowNumber a, RowNumber b) { return a.value != b.value; }
    friend constexpr bool operator<(RowNumber a, RowNumber b) { return a.value < b.value; }
};

// A row as the views count them: 0 is the top row shown.
using ShownRow = RowNumber<struct ShownRowKind, std::size_t>;
// A row of the whole list in its present order, shown or hidden.
using ListRow = RowNumber<struct ListRowKind, std::size_t>;
// Where a row was loaded from its database: no sort changes it, so what
// is remembered about a row (an undo step) finds it after any sort.
using LoadIndex = RowNumber<struct LoadIndexKind, std::uint32_t>;
// A row as the list's click events number it: 1 is the top row shown.
using ItemNumber = RowNumber<struct ItemNumberKind, int>;
