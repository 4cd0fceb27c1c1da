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
        return seesEveryWord(reinterpret_cast<const unsigned char*>(bytes.data()),
                             std::size_t(bytes.size()));
    }

    // Whether the first unit of every screened word shows among bytes.
    bool seesEveryWord(const unsigned char* bytes, std::size_t n) const;

    // For a screen of one word of one unit alone (the first letter typed,
    // which every row is checked for): whether the word is not among a
    // row's bytes, may be, or surely is. It surely is where an ASCII byte
    // that folds to the unit comes first in the text or after a byte that
    // leads no pair: that byte is then a character of its own, and the
    // field it is in holds the word. The answer is for a row whose text is
    // shown as code page 932, as the screen's own.
    enum class Sight { Absent, Maybe, Certain };
    bool tellsCertainly() const { return !m_certainBytes.empty(); }
    Sight sight(const SongList& list, SongList::Stored row) const
    {
        const QByteArrayView bytes = list.rowTextBytes(row);
        return sightAmong(reinterpret_cast<const unsigned char*>(bytes.data()),
                          std::size_t(bytes.size()));
    }
    Sight sightAmong(const unsigned char* bytes, std::size_t n) const;

private:
    static constexpr std::size_t maxWords = 8; // words after these are not screened
    // Sixteen bytes are compared at once with each byte and pair a word can
    // show as, while that takes no more compares than this for all words;
    // past it the table is quicker.
    static constexpr std::size_t maxCompares = 24;

    // A byte at a time with the one before it, through m_seenAt.
    bool seesEveryWordByTable(const unsigned char* bytes, std::size_t n) const;
    // Sixteen bytes at a time, through m_probes; n at least 16.
    bool seesEveryWordSideBySide(const unsigned char* bytes, std::size_t n) const;

    std::uint8_t m_all = 0;
    // A lead byte's row in m_seenAt, 1 and up; 0 for the other bytes. Few
    // bytes lead, so the table stays small enough for the fastest cache.
    std::array<std::uint8_t, 256> m_leadRow{};
    // By the row of the byte before and the byte: the words whose first
    // unit these show.
    std::vector<std::uint8_t> m_seenAt;

    // Each screened word's bit and how many of m_bytes are its single bytes
    // and its pairs (a lead and a trail each), in the order of the words;
    // empty where the words show in too many ways to compare side by side.
    struct WordProbes
    {
        std::uint8_t bit;
        std::uint8_t singles;
        std::uint8_t pairs;
    };
    std::vector<WordProbes> m_probes;
    std::vector<std::array<unsigned char, 16>> m_bytes; // each byte sixteen times

    // For one word of one unit: the ASCII bytes that fold to it on their
    // own (m_certain[b], and each sixteen times in m_certainBytes; none
    // for any other screen), and the bytes that lead pairs.
    std::array<bool, 256> m_certain{};
    std::array<bool, 256> m_leads{};
    std::vector<std::array<unsigned char, 16>> m_certainBytes;

    Sight sightByTable(const unsigned char* bytes, std::size_t n) const;
    Sight sightSideBySide(const unsigned char* bytes, std::size_t n) const;
};
