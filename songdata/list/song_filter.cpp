#include "songdata/list/song_filter.h"

#include "songdata/parallel/row_slices.h"

#include <numeric>

namespace {

template <typename RowAt>
std::vector<std::uint32_t> kept(const SongList& list, const SongQuery& query, DisplayEncoding shown,
                                std::size_t count, RowAt rowAt)
{
    std::vector<std::uint32_t> rows;
    if (query.isEmpty()) {
        rows.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            rows[i] = rowAt(i);
        return rows;
    }
    return gatherInSlices(count,
                          [&](std::size_t begin, std::size_t end, std::vector<std::uint32_t>& out) {
                              for (std::size_t i = begin; i < end; ++i) {
                                  const std::uint32_t row = rowAt(i);
                                  if (query.matches(list, row, shown))
                                      out.push_back(row);
                              }
                          });
}

} // namespace

std::vector<std::uint32_t> filterRows(const SongList& list, const SongQuery& query,
                                      DisplayEncoding shown)
{
    return kept(list, query, shown, list.recordCount(),
                [](std::size_t i) { return static_cast<std::uint32_t>(i); });
}

std::vector<std::uint32_t> filterRows(const SongList& list, const SongQuery& query,
                                      const std::vector<std::uint32_t>& among,
                                      DisplayEncoding shown)
{
    return kept(list, query, shown, among.size(), [&among](std::size_t i) { return among[i]; });
}
