#include "songdata/files/listed_rows.h"

#include "songdata/parallel/row_slices.h"

#include <string_view>
#include <unordered_map>

namespace {

constexpr std::uint32_t noEntry = ~std::uint32_t(0);

// A row and the entries it equals: as loaded, and as the export writes it.
struct Hit
{
    std::uint32_t row;
    std::uint32_t asLoaded;
    std::uint32_t asExported;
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

std::uint32_t entryOf(const Index& index, const RecordBytes& bytes)
{
    const auto found = index.find(std::string_view(bytes.data(), bytes.size()));
    return found == index.end() ? noEntry : found->second;
}

// Every row whose record is in the list, top to bottom, with its entries. A
// list cut from the database holds the records as loaded, one written by
// the export holds them as written; both are the row.
std::vector<Hit> hits(const SongList& list, const Index& index)
{
    return gatherInSlices<Hit>(
        list.recordCount(), [&](std::size_t begin, std::size_t end, std::vector<Hit>& out) {
            for (std::size_t row = begin; row < end; ++row) {
                const RecordBytes loaded = list.loadedRow(row);
                const RecordBytes exported = list.encodedRow(row);
                const std::uint32_t asLoaded = entryOf(index, loaded);
                const std::uint32_t asExported =
                    exported == loaded ? noEntry : entryOf(index, exported);
                if (asLoaded != noEntry || asExported != noEntry)
                    out.push_back({std::uint32_t(row), asLoaded, asExported});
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
    const auto take = [&left](std::uint32_t entry) {
        if (entry == noEntry || left[entry] == 0)
            return false;
        --left[entry];
        return true;
    };
    for (const Hit& hit : hits(list, indexOf(saved))) {
        if (take(hit.asLoaded) || take(hit.asExported))
            listed.rows.push_back(hit.row);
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
