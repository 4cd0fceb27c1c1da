#include "songdata/files/listed_rows.h"

#include "songdata/files/record_index.h"
#include "songdata/parallel/row_slices.h"

namespace {

constexpr std::uint32_t noEntry = RecordIndex::noEntry;

// A row and the entries it equals: as loaded, and as the export writes it.
struct Hit
{
    std::uint32_t row;
    std::uint32_t asLoaded;
    std::uint32_t asExported;
};

// The saved list's entries by their bytes.
class Index
{
public:
    explicit Index(const SavedList& saved) : m_saved(saved)
    {
        m_index.reserve(saved.entries.size());
        constexpr std::size_t batch = 256;
        for (std::size_t first = 0; first < saved.entries.size(); first += batch) {
            const std::size_t last = std::min(saved.entries.size(), first + batch);
            std::uint64_t hashes[batch];
            for (std::size_t i = first; i < last; ++i) {
                hashes[i - first] = RecordIndex::hashOf(saved.entries[i].bytes.data());
                m_index.prefetch(hashes[i - first]);
            }
            for (std::size_t i = first; i < last; ++i)
                m_index.insert(std::uint32_t(i), hashes[i - first], bytesOf());
        }
    }

    std::uint32_t entryOf(const RecordBytes& bytes) const
    {
        return m_index.find(bytes.data(), RecordIndex::hashOf(bytes.data()), bytesOf());
    }

private:
    struct BytesOf
    {
        const SavedList* saved;
        const char* operator()(std::uint32_t i) const { return saved->entries[i].bytes.data(); }
    };
    BytesOf bytesOf() const { return {&m_saved}; }

    const SavedList& m_saved;
    RecordIndex m_index;
};

// Every row whose record is in the list, top to bottom, with its entries. A
// list cut from the database holds the records as loaded, one written by
// the export holds them as written; both are the row.
std::vector<Hit> hits(const SongList& list, const Index& index)
{
    return gatherInSlices<Hit>(list.recordCount(), [&](std::size_t begin, std::size_t end,
                                                       std::vector<Hit>& out) {
        for (std::size_t row = begin; row < end; ++row) {
            const RecordBytes exported = list.encodedRow(row);
            const std::uint32_t asExported = index.entryOf(exported);
            const std::uint32_t asLoaded =
                list.exportsAsLoaded(row) ? noEntry : index.entryOf(list.loadedRow(row, exported));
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
    for (const Hit& hit : hits(list, Index(saved))) {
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
