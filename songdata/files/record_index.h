#pragma once

#include "songdata/files/byte_hash.h"
#include "songdata/list/song_record.h"
#include "songdata/list/uninitialized_allocator.h"
#include "songdata/parallel/bucket_scatter.h"
#include "songdata/parallel/parallel_for.h"
#include "songdata/parallel/prefetch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Records by their 219 bytes: open tables of entry numbers, each with its
// record's hash beside it, so that looking up a record that is not there
// costs one look at a table and no comparison of bytes. Callers look up
// records a batch at a time, each slot asked for ahead (prefetch). The
// records themselves stay with the caller, who hands bytesOf(entry) for
// them; a saved list of half a million records is looked up once per row of
// the database, and a table of nodes spent most of its time walking them.
//
// The records are split by their hash into parts of a few thousand, each
// part a table of its own, so that the parts are made side by side on every
// core, each in a table small enough to stay in its core's cache meanwhile.
class RecordIndex
{
public:
    static constexpr std::uint32_t noEntry = ~std::uint32_t(0);

    static std::uint64_t hashOf(const char* record)
    {
        return hashBytes(record, recordLayout::size);
    }

    // The index of records 0 … hashes.size() - 1, record i being bytesOf(i)
    // with hashes[i]. Records with the same bytes are one entry, numbered
    // by the first of them; first[i] is that number for record i (i itself
    // for a first copy). Made on every core.
    template <typename BytesOf>
    static RecordIndex build(const std::vector<std::uint64_t>& hashes, const BytesOf& bytesOf,
                             std::vector<std::uint32_t>& first)
    {
        RecordIndex index;
        const std::size_t count = hashes.size();
        first.resize(count);
        if (count == 0)
            return index;
        std::size_t parts = 1;
        while (parts < maxTableParts && parts * recordsPerPart < count)
            parts *= 2;
        index.m_partMask = parts - 1;

        // The records of each part, in their order, end to end.
        const Parts recordParts(count, 16384);
        const BucketScatter scatter(recordParts, parts,
                                    [&](std::size_t r) { return index.partOf(hashes[r]); });
        UnsetVector<std::uint32_t> byPart(count);
        scatter.place([&](std::size_t r) { return index.partOf(hashes[r]); },
                      [&](std::size_t r, std::size_t at) { byPart[at] = std::uint32_t(r); });

        index.m_tables.resize(parts);
        std::size_t slots = 0;
        for (std::size_t p = 0; p < parts; ++p) {
            std::size_t size = 16;
            while (size < 2 * (scatter.bucketStart(p + 1) - scatter.bucketStart(p)))
                size *= 2;
            index.m_tables[p] = {slots, size - 1};
            slots += size;
        }
        resizeUnset(index.m_slots, slots);

        const Parts tableParts(parts, 1);
        std::vector<std::size_t> held(tableParts.size(), 0);
        parallelFor(tableParts, [&](std::size_t part, std::size_t begin, std::size_t end) {
            std::size_t distinct = 0;
            for (std::size_t p = begin; p < end; ++p) {
                const Table& table = index.m_tables[p];
                std::fill_n(index.m_slots.begin() + std::ptrdiff_t(table.first), table.mask + 1,
                            Slot{0, noEntry});
                for (std::size_t at = scatter.bucketStart(p); at < scatter.bucketStart(p + 1);
                     ++at) {
                    const std::uint32_t r = byPart[at];
                    first[r] = index.insert(r, hashes[r], bytesOf);
                    distinct += first[r] == r;
                }
            }
            held[part] = distinct;
        });
        for (const std::size_t n : held)
            index.m_count += n;
        return index;
    }

    // The entry that holds record, or noEntry.
    template <typename BytesOf>
    std::uint32_t find(const char* record, std::uint64_t hash, const BytesOf& bytesOf) const
    {
        if (m_slots.empty())
            return noEntry;
        const Table& table = m_tables[partOf(hash)];
        for (std::size_t at = std::size_t(hash) & table.mask;; at = (at + 1) & table.mask) {
            const Slot& slot = m_slots[table.first + at];
            if (slot.entry == noEntry)
                return noEntry;
            if (slot.hash == hash &&
                std::memcmp(bytesOf(slot.entry), record, recordLayout::size) == 0)
                return slot.entry;
        }
    }

    // The first entry whose record has hash, or noEntry: most likely the
    // one find gives, known without looking at any record's bytes, so that
    // the caller can ask for those bytes ahead of comparing them.
    std::uint32_t likelyEntry(std::uint64_t hash) const
    {
        if (m_slots.empty())
            return noEntry;
        const Table& table = m_tables[partOf(hash)];
        for (std::size_t at = std::size_t(hash) & table.mask;; at = (at + 1) & table.mask) {
            const Slot& slot = m_slots[table.first + at];
            if (slot.entry == noEntry || slot.hash == hash)
                return slot.entry;
        }
    }

    // Asks for the slot of hash ahead of its look-up: the tables together
    // are larger than the caches, and a look-up waits on memory for most of
    // its time.
    void prefetch(std::uint64_t hash) const
    {
        if (!m_slots.empty()) {
            const Table& table = m_tables[partOf(hash)];
            prefetchMemory(&m_slots[table.first + (std::size_t(hash) & table.mask)]);
        }
    }

    std::size_t size() const { return m_count; }

    // Gives every entry e the number renumbered[e] instead, as when the
    // records it numbers close up; on every core.
    void renumber(const std::vector<std::uint32_t>& renumbered)
    {
        parallelFor(m_slots.size(), 65536, [&](std::size_t begin, std::size_t end) {
            for (std::size_t s = begin; s < end; ++s) {
                if (m_slots[s].entry != noEntry)
                    m_slots[s].entry = renumbered[m_slots[s].entry];
            }
        });
    }

private:
    // Enough parts for every core, few enough that a part's table is not
    // mostly empty for a short list.
    static constexpr std::size_t recordsPerPart = 4096;
    static constexpr std::size_t maxTableParts = 4096;

    struct Slot
    {
        std::uint64_t hash;
        std::uint32_t entry;
    };
    // A part's slots: mask + 1 of them, from first on.
    struct Table
    {
        std::size_t first;
        std::size_t mask;
    };

    // The part is chosen by bits that do not choose the slot within it.
    std::size_t partOf(std::uint64_t hash) const { return std::size_t(hash >> 40) & m_partMask; }

    // Adds entry to its part unless an entry with the same bytes is there;
    // returns the entry that holds them. A part has room for twice its records.
    template <typename BytesOf>
    std::uint32_t insert(std::uint32_t entry, std::uint64_t hash, const BytesOf& bytesOf)
    {
        const char* record = bytesOf(entry);
        const Table& table = m_tables[partOf(hash)];
        for (std::size_t at = std::size_t(hash) & table.mask;; at = (at + 1) & table.mask) {
            Slot& slot = m_slots[table.first + at];
            if (slot.entry == noEntry) {
                slot = {hash, entry};
                return entry;
            }
            if (slot.hash == hash &&
                std::memcmp(bytesOf(slot.entry), record, recordLayout::size) == 0)
                return slot.entry;
        }
    }

    UnsetVector<Slot> m_slots;
    std::vector<Table> m_tables;
    std::size_t m_partMask = 0;
    std::size_t m_count = 0;
};
