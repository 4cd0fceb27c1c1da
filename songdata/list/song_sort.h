#pragma once

#include "songdata/list/song_list.h"
#include "songdata/list/sort_order.h"

#include <cstdint>
#include <vector>

// The stable order of the rows by one column (0 … 10): order[k] is the row
// that comes k-th. Rows whose cells compare equal keep their order in both
// directions.
std::vector<std::uint32_t> sortedOrder(const SongList& list, int column, SortOrder order);

// Sorts the list itself and returns the order it applied.
std::vector<std::uint32_t> sortRows(SongList& list, int column, SortOrder order);
