#include "songdata/list/song_filter.h"

#include "songdata/parallel/parallel_for.h"
#include "songdata/parallel/row_slices.h"

#include <algorithm>

namespace {

// Among fewer than one row in this many, the rows asked about are read in
// display order: flagging every row would cost more than their waits.
constexpr std::size_t storageScanShare = 32;
constexpr std::size_t rowsPerPart = 16384;

// Work over rows 0 … count - 1 in parts of rowsPerPart, each thread taking
// the next part left: a core that runs slower for a while takes fewer.
template <typename Work> void inParts(std::size_t count, Work work)
{
    parallelForEach((count + rowsPerPart - 1) / rowsPerPart, [&](std::size_t part) {
        work(part * rowsPerPart, std::min(count, (part + 1) * rowsPerPart));
    });
}

template <typename RowAt>
std::vector<std::uint32_t> inDisplayOrder(const SongList& list, const SongQuery& query,
                                          DisplayEncoding shown, std::size_t count, RowAt rowAt)
{
    return gatherInSlices(count,
                          [&](std::size_t begin, std::size_t end, std::vector<std::uint32_t>& out) {
                              for (std::size_t i = begin; i < end; ++i) {
                                  const std::uint32_t row = rowAt(i);
                                  if (query.matches(list, row, shown))
                                      out.push_back(row);
                              }
                          });
}

// After a sort, rows in display order lie all over the stored rows and
// their text: each would be a wait on memory. The rows asked about are
// flagged where they are stored, looked at in storage order, and the answers
// read back in display order.
template <typename RowAt>
std::vector<std::uint32_t> inStorageOrder(const SongList& list, const SongQuery& query,
                                          DisplayEncoding shown, std::size_t count, RowAt rowAt)
{
    enum : std::uint8_t { NotAsked, Asked, Kept };
    const std::size_t rows = list.recordCount();
    std::vector<std::uint8_t> flags(rows, count == rows ? Asked : NotAsked);
    if (count != rows) {
        inParts(count, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                flags[list.storedRow(rowAt(i)).index] = Asked;
        });
    }
    inParts(rows, [&](std::size_t begin, std::size_t end) {
        for (std::size_t s = begin; s < end; ++s) {
            if (flags[s] == Asked && query.matches(list, SongList::Stored{s}, shown))
                flags[s] = Kept;
        }
    });
    return gatherInSlices(count,
                          [&](std::size_t begin, std::size_t end, std::vector<std::uint32_t>& out) {
                              for (std::size_t i = begin; i < end; ++i) {
                                  const std::uint32_t row = rowAt(i);
                                  if (flags[list.storedRow(row).index] == Kept)
                                      out.push_back(row);
                              }
                          });
}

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
    if (list.inStorageOrder() || count * storageScanShare < list.recordCount())
        return inDisplayOrder(list, query, shown, count, rowAt);
    return inStorageOrder(list, query, shown, count, rowAt);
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
