#include "songdata/files/listed_rows.h"

#include "songdata/files/record_index.h"
#include "songdata/list/record_fields.h"
#include "songdata/parallel/parallel_for.h"
#include "songdata/parallel/prefetch.h"
#include "songdata/parallel/row_slices.h"

#include <cstring>

namespace {

constexpr std::uint32_t noEntry = RecordIndex::noEntry;

// A row and the entries it equals: as loaded, and as the export writes it.
struct Hit
{
    std::uint32_t row;
    std::uint32_t asLoaded;
    std::uint32_t asExported;
};

// The saved list's entries by their bytes: the index the reading made, or
// one made here for entries put together otherwise.
class Index
{
public:
    explicit Index(const SavedList& saved) : m_saved(saved)
    {
        if (saved.index.size() == saved.entries.size())
            return;
        std::vector<std::uint64_t> hashes(saved.entries.size());
        parallelFor(hashes.size(), 4096, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                hashes[i] = RecordIndex::hashOf(saved.entries[i].bytes.data());
        });
        std::vector<std::uint32_t> first;
        m_own = RecordIndex::build(hashes, bytesOf(), first);
        m_index = &m_own;
        m_distinct = m_own.size() == saved.entries.size();
    }

    std::uint32_t entryOf(const RecordBytes& bytes, std::uint64_t hash) const
    {
        return m_index->find(bytes.data(), hash, bytesOf());
    }

    void prefetch(std::uint64_t hash) const { m_index->prefetch(hash); }

    // The entry that most likely holds the record of hash, its bytes asked
    // for ahead of the comparison that settles it (entryOf).
    std::uint32_t prefetchLikelyEntry(std::uint64_t hash) const
    {
        const std::uint32_t entry = m_index->likelyEntry(hash);
        if (entry != noEntry) {
            const char* bytes = bytesOf()(entry);
            for (int at = 0; at < recordLayout::size; at += 64)
                prefetchMemory(bytes + at);
            prefetchMemory(bytes + recordLayout::size - 1);
        }
        return entry;
    }

    // True when entry, if there is one, holds exactly bytes: then it is the
    // entry entryOf finds, as the entries are all different.
    bool holds(std::uint32_t entry, const RecordBytes& bytes) const
    {
        return m_distinct && entry < m_saved.entries.size() &&
               std::memcmp(bytesOf()(entry), bytes.data(), recordLayout::size) == 0;
    }

    // entryOf(bytes, hash), knowing that likely is the entry likelyEntry gave.
    std::uint32_t settle(const RecordBytes& bytes, std::uint64_t hash, std::uint32_t likely) const
    {
        if (likely == noEntry)
            return noEntry;
        if (std::memcmp(bytesOf()(likely), bytes.data(), recordLayout::size) == 0)
            return likely;
        return entryOf(bytes, hash); // another record with the same hash
    }

private:
    struct BytesOf
    {
        const SavedList* saved;
        const char* operator()(std::uint32_t i) const { return saved->entries[i].bytes.data(); }
    };
    BytesOf bytesOf() const { return {&m_saved}; }

    const SavedList& m_saved;
    RecordIndex m_own;
    const RecordIndex* m_index = &m_saved.index;
    bool m_distinct = true; // no two entries hold the same bytes
};

// A quick look before the exact one: the title and the location bytes of
// each entry, as a row of the list holds them, by their hash, in a filter
// of two bits per pair in one word of 64. A row whose record, as loaded or
// as exported, is an entry holds that entry's title and location, so a row
// whose bits are not all set is none of them; most rows of a database are
// not in a list, and they cost a hash of two fields and one look at a
// filter small enough to stay in the core's cache (16 bits an entry: about
// one row in sixty that is not there passes), not two records built and
// looked up whole.
class FieldScreen
{
public:
    explicit FieldScreen(const SavedList& saved)
    {
        const std::size_t n = saved.entries.size();
        std::vector<std::uint64_t> hashes(n);
        parallelFor(n, 4096, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const char* record = saved.entries[i].bytes.data();
                const RecordField title = recordField(record, cell::Title);
                const RecordField location = recordField(record, cell::Location);
                hashes[i] = hashOf({title.bytes, title.length}, {location.bytes, location.length});
            }
        });
        std::size_t words = 16;
        while (words * 64 < 16 * n)
            words *= 2;
        m_words.assign(words, 0);
        for (const std::uint64_t h : hashes)
            m_words[wordOf(h)] |= bitsOf(h);
    }

    // One word after the other: the fields are short, and lanes side by
    // side (hashBytes) cost more to start and join than they save here.
    static std::uint64_t hashOf(QByteArrayView title, QByteArrayView location)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ULL;
        for (const QByteArrayView bytes : {title, location}) {
            h = mix(h, std::uint64_t(bytes.size()));
            qsizetype i = 0;
            for (; i + 8 <= bytes.size(); i += 8) {
                std::uint64_t word;
                std::memcpy(&word, bytes.data() + i, 8);
                h = mix(h, word);
            }
            std::uint64_t last = 0;
            if (i < bytes.size())
                std::memcpy(&last, bytes.data() + i, std::size_t(bytes.size() - i));
            h = mix(h, last);
        }
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDULL;
        return h ^ (h >> 33);
    }

    static std::uint64_t hashOf(const SongList& list, SongList::Stored row)
    {
        return hashOf(list.fieldBytes(row, cell::Title), list.fieldBytes(row, cell::Location));
    }

    // The filter fits a core's cache only when nothing else is read
    // meanwhile, and the rows are read meanwhile.
    void prefetch(std::uint64_t h) const { prefetchMemory(&m_words[wordOf(h)]); }

    bool mayHold(std::uint64_t h) const
    {
        const std::uint64_t bits = bitsOf(h);
        return (m_words[wordOf(h)] & bits) == bits;
    }

private:
    static std::uint64_t mix(std::uint64_t h, std::uint64_t word)
    {
        h = (h ^ word) * 0x9E3779B97F4A7C15ULL;
        return h ^ (h >> 31);
    }

    // The low bits choose the word, the high ones its two bits.
    std::size_t wordOf(std::uint64_t h) const { return std::size_t(h) & (m_words.size() - 1); }
    static std::uint64_t bitsOf(std::uint64_t h)
    {
        return std::uint64_t(1) << (h >> 58) | std::uint64_t(1) << (h >> 52 & 63);
    }

    std::vector<std::uint64_t> m_words;
};

// Rows looked at a batch at a time, in passes: each pass asks for what the
// next one reads (a slot of the index, then the entry it names), so that a
// batch's look-ups wait on memory side by side. The index and the entries
// are larger than the caches, and a row looked at one look-up after the
// other spent most of its time waiting, twice over.
//
// Before that, a row is compared with the entry after the one the last hit
// was: a list written from this database holds its records in the order they
// show, and then most rows are found where the last one left off, reading
// the entries straight through without a hash or a look-up.
class RowBatch
{
public:
    static constexpr std::size_t rows = 64;

    RowBatch(const SongList& list, const Index& index, const FieldScreen& screen)
        : m_list(list), m_index(index), m_screen(screen), m_candidates(rows)
    {}

    // The hits among the rows stored begin … end (at most `rows` of them),
    // in that order, each by where it is stored.
    void look(std::size_t begin, std::size_t end, std::vector<Hit>& out)
    {
        std::uint64_t fieldHashes[rows];
        for (std::size_t row = begin; row < end; ++row) {
            fieldHashes[row - begin] = FieldScreen::hashOf(m_list, SongList::Stored{row});
            m_screen.prefetch(fieldHashes[row - begin]);
        }
        std::size_t count = 0;
        for (std::size_t row = begin; row < end; ++row) {
            if (m_screen.mayHold(fieldHashes[row - begin]))
                build(m_candidates[count++], row);
        }
        for (std::size_t c = 0; c < count; ++c) {
            for (Form* form : forms(m_candidates[c])) {
                if (!form->settled)
                    form->entry = m_index.prefetchLikelyEntry(form->hash);
            }
        }
        for (std::size_t c = 0; c < count; ++c) {
            Candidate& candidate = m_candidates[c];
            for (Form* form : forms(candidate)) {
                if (!form->settled)
                    form->entry = m_index.settle(form->bytes, form->hash, form->entry);
            }
            const std::uint32_t asLoaded =
                candidate.loadedDiffers ? candidate.loaded.entry : noEntry;
            const std::uint32_t asExported = candidate.exported.entry;
            if (asLoaded == noEntry && asExported == noEntry)
                continue;
            out.push_back({std::uint32_t(candidate.row), asLoaded, asExported});
            m_next = 1 + (asLoaded == noEntry     ? asExported
                          : asExported == noEntry ? asLoaded
                                                  : std::max(asLoaded, asExported));
        }
    }

private:
    // A row's record as exported or as loaded, and the entry that holds it.
    struct Form
    {
        RecordBytes bytes;
        std::uint64_t hash = 0;
        std::uint32_t entry = noEntry; // the likely one until settled
        bool settled = false;
    };

    // A row that passed the quick look.
    struct Candidate
    {
        std::size_t row = 0; // where it is stored
        Form exported;
        Form loaded;
        bool loadedDiffers = false;
    };

    struct Forms
    {
        Form* forms[2];
        std::size_t count;
        Form* const* begin() const { return forms; }
        Form* const* end() const { return forms + count; }
    };
    static Forms forms(Candidate& candidate)
    {
        return {{&candidate.exported, &candidate.loaded}, candidate.loadedDiffers ? 2u : 1u};
    }

    void build(Candidate& candidate, std::size_t stored)
    {
        const SongList::Stored row{stored};
        candidate.row = stored;
        candidate.exported.bytes = m_list.encodedRow(row);
        candidate.loadedDiffers = !m_list.exportsAsLoaded(row);
        if (candidate.loadedDiffers)
            candidate.loaded.bytes = m_list.loadedRow(row, candidate.exported.bytes);
        bool guessed = false;
        for (Form* form : forms(candidate)) {
            form->settled = m_index.holds(m_next, form->bytes);
            if (form->settled) {
                form->entry = m_next;
                guessed = true;
                continue;
            }
            form->hash = RecordIndex::hashOf(form->bytes.data());
            m_index.prefetch(form->hash);
        }
        if (guessed)
            ++m_next;
    }

    const SongList& m_list;
    const Index& m_index;
    const FieldScreen& m_screen;
    std::vector<Candidate> m_candidates;
    std::uint32_t m_next = 0; // the entry a row is compared with first
};

// Every row whose record is in the list, top to bottom, with its entries. A
// list cut from the database holds the records as loaded, one written by
// the export holds them as written; both are the row. The rows are looked
// at as they are stored, reading rows and text straight through, and their
// hits are then put in display order.
std::vector<Hit> hits(const SongList& list, const Index& index, const FieldScreen& screen)
{
    std::vector<Hit> stored = gatherInSlices<Hit>(
        list.recordCount(), [&](std::size_t begin, std::size_t end, std::vector<Hit>& out) {
            RowBatch batch(list, index, screen);
            for (std::size_t first = begin; first < end; first += RowBatch::rows)
                batch.look(first, std::min(end, first + RowBatch::rows), out);
        });
    if (list.inStorageOrder())
        return stored;
    // Each row shows once, so its place in the display order is where its
    // hit goes.
    constexpr std::uint32_t noHit = ~std::uint32_t(0);
    UnsetVector<std::uint32_t> hitAt(list.recordCount());
    parallelFor(hitAt.size(), 65536, [&](std::size_t begin, std::size_t end) {
        std::fill(hitAt.begin() + std::ptrdiff_t(begin), hitAt.begin() + std::ptrdiff_t(end),
                  noHit);
    });
    parallelFor(stored.size(), 65536, [&](std::size_t begin, std::size_t end) {
        for (std::size_t h = begin; h < end; ++h) {
            Hit& hit = stored[h];
            hit.row = std::uint32_t(list.displayRow(SongList::Stored{hit.row}));
            hitAt[hit.row] = std::uint32_t(h);
        }
    });
    return gatherInSlices<Hit>(list.recordCount(),
                               [&](std::size_t begin, std::size_t end, std::vector<Hit>& out) {
                                   for (std::size_t row = begin; row < end; ++row) {
                                       if (hitAt[row] != noHit)
                                           out.push_back(stored[hitAt[row]]);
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
    for (const Hit& hit : hits(list, Index(saved), FieldScreen(saved))) {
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
