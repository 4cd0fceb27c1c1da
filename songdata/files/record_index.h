#pragma once

#include "songdata/list/song_record.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Records by their 219 bytes: an open table of entry numbers, each with its
// record's hash beside it, so that looking up a record that is not there
// costs one look at the table and no comparison of bytes. Callers look up
// records a batch at a time, each slot asked for ahead (prefetch). The records
// themselves stay with the caller, who hands bytesOf(entry) for them; a
// saved list of half a million records is looked up once per row of the
// database, and a table of nodes spent most of its time walking them.
class RecordIndex
{
public:
    static constexpr std::uint32_t noEntry = ~std::uint32_t(0);

    static std::uint64_t hashOf(const char* record)
    {
        constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
        std::uint64_t h = 0;
        int i = 0;
        for (; i + 8 <= recordLayout::size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, record + i, 8);
            h = (h ^ word) * multiplier;
            h ^= h >> 31;
        }
        std::uint64_t last = 0;
        std::memcpy(&last, record + i, std::size_t(recordLayout::size - i));
        h = (h ^ last) * multiplier;
        // The high bits into the low ones, which choose the slot.
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDULL;
        return h ^ (h >> 33);
    }

    // The entry that holds record, or noEntry.
    template <typename BytesOf>
    std::uint32_t find(const char* record, std::uint64_t hash, const BytesOf& bytesOf) const
    {
        if (m_slots.empty())
            return noEntry;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = std::size_t(hash) & mask;; at = (at + 1) & mask) {
            const Slot& slot = m_slots[at];
            if (slot.entry == noEntry)
                return noEntry;
            if (slot.hash == hash &&
                std::memcmp(bytesOf(slot.entry), record, recordLayout::size) == 0)
                return slot.entry;
        }
    }

    // Adds entry, whose record is bytesOf(entry), unless an entry with the
    // same bytes is there; returns the entry that holds them.
    template <typename BytesOf>
    std::uint32_t insert(std::uint32_t entry, std::uint64_t hash, const BytesOf& bytesOf)
    {
        const char* record = bytesOf(entry);
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = std::size_t(hash) & mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.entry == noEntry) {
                slot = {hash, entry};
                ++m_count;
                return entry;
            }
            if (slot.hash == hash &&
                std::memcmp(bytesOf(slot.entry), record, recordLayout::size) == 0)
                return slot.entry;
        }
    }

    // Asks for the slot of hash ahead of its look-up: the table is larger
    // than the caches, and a look-up waits on memory for most of its time.
    void prefetch(std::uint64_t hash) const
    {
#if defined(__GNUC__)
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[std::size_t(hash) & (m_slots.size() - 1)]);
#else
        (void)hash;
#endif
    }

    std::size_t size() const
    {
        return m_count;
    }

    void reserve(std::size_t entries)
    {
        while (m_slots.size() < 2 * entries)
            grow();
    }

private:
    struct Slot
    {
        std::uint64_t hash;
        std::uint32_t entry;
    };

    // Twice the slots, each entry moved by the hash it keeps.
    void grow()
    {
        std::vector<Slot> slots(std::max<std::size_t>(64, 2 * m_slots.size()), Slot{0, noEntry});
        const std::size_t mask = slots.size() - 1;
        for (const Slot& slot : m_slots) {
            if (slot.entry == noEntry)
                continue;
            std::size_t at = std::size_t(slot.hash) & mask;
            while (slots[at].entry != noEntry)
                at = (at + 1) & mask;
            slots[at] = slot;
        }
        m_slots.swap(slots);
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};
