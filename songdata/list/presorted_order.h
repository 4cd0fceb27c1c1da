#pragma once

#include "songdata/list/song_list.h"
#include "songdata/list/sort_order.h"

#include <cstdint>
#include <optional>
#include <vector>

// The stable order by a column for rows that already lie in that column's
// order, in either direction, found in one pass over neighbouring rows: the
// rows as they are, or the runs of identical cells taken from the last to
// the first, each run keeping its order. This is what a second click on a
// column asks for. Empty when the rows are in neither order.
std::optional<std::vector<std::uint32_t>> presortedOrder(const SongList& list, int column,
                                                         SortOrder order);
