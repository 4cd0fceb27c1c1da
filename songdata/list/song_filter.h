#pragma once

#include "songdata/list/song_list.h"
#include "songdata/list/song_query.h"

#include <cstdint>
#include <vector>

// The rows that a query keeps, as row numbers top to bottom. The rows are
// split into fixed slices checked side by side, and the slices' results
// joined in order, so the result does not depend on the threads.
std::vector<std::uint32_t> filterRows(const SongList& list, const SongQuery& query,
                                      DisplayEncoding shown);

// The same among the rows given (row numbers, top to bottom) only: after
// query.narrows(previous), the rows that previous kept.
std::vector<std::uint32_t> filterRows(const SongList& list, const SongQuery& query,
                                      const std::vector<std::uint32_t>& among,
                                      DisplayEncoding shown);

// The same, as the list shows its rows.
inline std::vector<std::uint32_t> filterRows(const SongList& list, const SongQuery& query)
{
    return filterRows(list, query, list.displayEncoding());
}
inline std::vector<std::uint32_t> filterRows(const SongList& list, const SongQuery& query,
                                             const std::vector<std::uint32_t>& among)
{
    return filterRows(list, query, among, list.displayEncoding());
}
