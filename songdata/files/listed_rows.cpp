#include "songdata/files/listed_rows.h"

#include "songdata/parallel/row_slices.h"

#include <string_view>
#include <unordered_map>

namespace {

struct Hit
{
    std::uint32_t row;
    std::uint32_t entry;
};

using Index = std::unordered_map<std::string_view, std::uint32_t>;

Index indexOf(const SavedList& saved)
{
    Index index;
    index.reserve(saved.entries.size());
    for (std::size_t i = 0; i < saved.entries.size(); ++i) {
        const RecordBytes& bytes = saved.entries[i].bytes;
        index.emplace(std::string_view(bytes.data(), bytes.size()), std::uint32_t(i));
    }
    return index;
}

// Every row whose record is in the list, top to bottom, with its entry.
std::vector<Hit> hits(const SongList& list, const Index& index)
{
    return gatherInSlices<Hit>(
        list.recordCount(), [&](std::size_t begin, std::size_t end, std::vector<Hit>& out) {
            for (std::size_t row = begin; row < end; ++row) {
                const RecordBytes bytes = list.encodedRow(row);
                const auto found = index.find(std::string_view(bytes.data(), bytes.size()));
                if (found != index.end())
                    out.push_back({std::uint32_t(row), found->second});
            }
        });
}

} // namespace

ListedRows findListedRows(const SongList& list, const SavedList& saved)
{
    ListedRows listed;
    if (saved.entries.empty())
        return listed;
    std::vector<std::size_t> left(saved.entries.size());
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = saved.entries[i].copies;
    for (const Hit& hit : hits(list, indexOf(saved))) {
        if (left[hit.entry] > 0) {
            --left[hit.entry];
            listed.rows.push_back(hit.row);
        }
    }
    // A copy beyond the equal rows there are stands for a row this
    // database does not have.
    listed.found = listed.rows.size();
    listed.notFound = saved.recordCount - listed.found;
    return listed;
}

void markListedRows(SongList& list, const ListedRows& listed)
{
    for (const std::uint32_t row : listed.rows) {
        if (!list.isMarked(row))
            list.toggleMark(row);
    }
}
