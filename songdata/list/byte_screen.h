#pragma once

#include "songdata/list/song_list.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A quick look at a row's loaded bytes that rules out most rows a query
// cannot match, before any text is folded: the first unit of each word has
// to be seen among the row's bytes as a byte or a byte pair that folds to
// it. Every byte is looked at with the one before it, in step or not; a pair
// read out of step (two characters' bytes taken for one) can only let a row
// through, never keep one out, so the screen never changes a result. It reads
// the bytes as code page 932: a row with a field shown in another encoding
// has to be let through unscreened.
class ByteScreen
{
public:
    ByteScreen() = default;
    explicit ByteScreen(const std::vector<std::u16string>& words);

    bool mayMatch(const SongList& list, std::size_t row) const
    {
        return mayMatch(list, list.storedRow(row));
    }
    bool mayMatch(const SongList& list, SongList::Stored row) const
    {
        if (m_all == 0)
            return true;
        const QByteArrayView bytes = list.rowTextBytes(row);
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::uint8_t* const seenAt = m_seenAt.data();
        std::uint8_t seen = 0;
        unsigned before = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            seen |= seenAt[before | b[i]];
            if (seen == m_all)
                return true;
            before = unsigned(m_leadRow[b[i]]) << 8;
        }
        return false;
    }

private:
    static constexpr std::size_t maxWords = 8; // words after these are not screened

    std::uint8_t m_all = 0;
    // A lead byte's row in m_seenAt, 1 and up; 0 for the other bytes. Few
    // bytes lead, so the table stays small enough for the fastest cache.
    std::array<std::uint8_t, 256> m_leadRow{};
    // By the row of the byte before and the byte: the words whose first
    // unit these show.
    std::vector<std::uint8_t> m_seenAt;
};
