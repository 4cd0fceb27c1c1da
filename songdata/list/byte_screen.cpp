/*
 * Screens raw bytes for the first unit of each word, giving each word one bit. The constructor
 * turns the bytes and pairs that fold to those units into a lookup table and, where SSE2 is there
 * and the compares are few, into probes for sixteen bytes at once. seesEveryWord() and
 * sightAmong() take the probes for texts of sixteen bytes or more and the table otherwise; both
 * ways give the same answer. sightAmong() is meant for a screen of one word of one unit, and looks
 * for bytes that settle the match before it settles for a possible one.
 */
#include "songdata/list/byte_screen.h"

#include "songdata/text/search_fold.h"

#include <QtAlgorithms>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TORVIN_SCREEN_SIDE_BY_SIDE 1
#endif

ByteScreen::ByteScreen(const std::vector<std::u16string>& words)
{
    std::vector<searchFold::Cp932Sources> sources;
    // front() needs every word to hold at least one unit. The limit of eight words matches the
    // eight bits of the masks.
    for (std::size_t w = 0; w < words.size() && w < maxWords; ++w)
        sources.push_back(searchFold::cp932SourcesOf(words[w].front()));
    // Row 0 serves every byte before that leads none of the wanted pairs; each distinct lead gets
    // the next row once, even when several words share it.
    int rows = 1;
    for (const auto& s : sources) {
        for (const std::uint16_t pair : s.pairs) {
            if (m_leadRow[pair >> 8] == 0)
                m_leadRow[pair >> 8] = static_cast<std::uint8_t>(rows++);
        }
    }
    m_seenAt.assign(std::size_t(rows) * 256, 0);
    std::size_t compares = 0;
    for (std::size_t w = 0; w < sources.size(); ++w) {
        const auto bit = static_cast<std::uint8_t>(1u << w);
        m_all |= bit;
        for (const unsigned char b : sources[w].singles) {
            // A single byte counts whatever stands before it, so its bit goes into every row,
            // those of the leads included.
            for (int row = 0; row < rows; ++row)
                m_seenAt[std::size_t(row) << 8 | b] |= bit;
        }
        // If 0x83 was given row 1, the pair 0x8341 sets its bit at index 0x141: row 1, column
        // 0x41.
        for (const std::uint16_t pair : sources[w].pairs)
            m_seenAt[std::size_t(m_leadRow[pair >> 8]) << 8 | (pair & 0xFF)] |= bit;
        // A pair costs two compares, one for the lead and one for the trail: two singles and three
        // pairs make eight.
        compares += sources[w].singles.size() + 2 * sources[w].pairs.size();
    }

    const auto sixteen = [](unsigned b) {
        std::array<unsigned char, 16> bytes;
        bytes.fill(static_cast<unsigned char>(b));
        return bytes;
    };
    if (words.size() == 1 && words.front().size() == 1) {
        for (const unsigned char b : sources.front().singles) {
            char16_t folded[1];
            if (b < 0x80 && searchFold::foldCp932(&b, 1, folded) == 1 &&
                folded[0] == words.front().front()) {
                m_certain[b] = true;
                m_certainBytes.push_back(sixteen(b));
            }
        }
        // Filled for this kind of screen alone: with no certain byte, nothing asks what stands
        // before one.
        for (int b = 0; b < 256; ++b)
            m_leads[std::size_t(b)] = searchFold::leadsPair(static_cast<unsigned char>(b));
    }

#ifdef TORVIN_SCREEN_SIDE_BY_SIDE
    // Leaving m_probes empty is what sends later calls to the table.
    if (compares > maxCompares)
        return;
    for (std::size_t w = 0; w < sources.size(); ++w) {
        m_probes.push_back({static_cast<std::uint8_t>(1u << w),
                            static_cast<std::uint8_t>(sources[w].singles.size()),
                            static_cast<std::uint8_t>(sources[w].pairs.size())});
        // The scans walk m_bytes with one running pointer, so the order here, singles first and
        // then lead and trail of each pair, has to stay the same as theirs.
        for (const unsigned char b : sources[w].singles)
            m_bytes.push_back(sixteen(b));
        for (const std::uint16_t pair : sources[w].pairs) {
            m_bytes.push_back(sixteen(pair >> 8));
            m_bytes.push_back(sixteen(pair & 0xFF));
        }
    }
#endif
}

bool ByteScreen::seesEveryWord(const unsigned char* bytes, std::size_t n) const
{
    // Below sixteen bytes the last block, which starts at n - 16, would begin before the text.
    if (n >= 16 && !m_probes.empty())
        return seesEveryWordSideBySide(bytes, n);
    return seesEveryWordByTable(bytes, n);
}

ByteScreen::Sight ByteScreen::sightAmong(const unsigned char* bytes, std::size_t n) const
{
    if (n >= 16 && !m_probes.empty())
        return sightSideBySide(bytes, n);
    return sightByTable(bytes, n);
}

ByteScreen::Sight ByteScreen::sightByTable(const unsigned char* b, std::size_t n) const
{
    // A pass of its own over the whole text, because a certain byte near the end outweighs a
    // possible one near the start.
    for (std::size_t i = 0; i < n; ++i) {
        if (m_certain[b[i]] && (i == 0 || !m_leads[b[i - 1]]))
            return Sight::Certain;
    }
    return seesEveryWordByTable(b, n) ? Sight::Maybe : Sight::Absent;
}

bool ByteScreen::seesEveryWordByTable(const unsigned char* b, std::size_t n) const
{
    const std::uint8_t* const seenAt = m_seenAt.data();
    std::uint8_t seen = 0;
    unsigned before = 0;
    for (std::size_t i = 0; i < n; ++i) {
        seen |= seenAt[before | b[i]];
        if (seen == m_all)
            return true;
        // The row is shifted into place for the next lookup: after a lead of row 2, the byte 0x41
        // is looked up at 0x241.
        before = unsigned(m_leadRow[b[i]]) << 8;
    }
    return false;
}

#ifdef TORVIN_SCREEN_SIDE_BY_SIDE

namespace {

__m128i load(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

} // namespace

// Each block of sixteen bytes is compared with every byte a word can show
// as, and with the bytes before it (the block read again one byte earlier)
// for the leads of its pairs. The last block reaches back over bytes already
// looked at rather than going byte by byte: seeing a word twice changes
// nothing.
bool ByteScreen::seesEveryWordSideBySide(const unsigned char* b, std::size_t n) const
{
    std::uint8_t seen = 0;
    for (std::size_t at = 0;; at += 16) {
        // With n = 40 the blocks start at 0, 16 and 24, the last one overlapping the second by
        // eight bytes; with n = 16 the first block is also the last.
        const bool last = at + 16 >= n;
        if (last)
            at = n - 16;
        const __m128i block = load(b + at);
        // Before the first byte there is none: a zero, which leads no pair.
        const __m128i before = at == 0 ? _mm_slli_si128(block, 1) : load(b + at - 1);
        const std::array<unsigned char, 16>* probe = m_bytes.data();
        for (const WordProbes& word : m_probes) {
            __m128i hits = _mm_setzero_si128();
            for (unsigned k = 0; k < word.singles; ++k, ++probe)
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, load(probe->data())));
            // A lead and its trail have to match in the same lane: before is shifted by one byte,
            // so lane k holds the byte just ahead of lane k in block.
            for (unsigned k = 0; k < word.pairs; ++k, probe += 2) {
                const __m128i lead = _mm_cmpeq_epi8(before, load(probe[0].data()));
                hits = _mm_or_si128(
                    hits, _mm_and_si128(lead, _mm_cmpeq_epi8(block, load(probe[1].data()))));
            }
            if (_mm_movemask_epi8(hits) != 0)
                seen |= word.bit;
        }
        if (seen == m_all)
            return true;
        if (last)
            return false;
    }
}

// The same blocks, for one word of one unit: the bytes that fold to it
// alone are looked at one by one only where a block holds one, for the
// byte before.
ByteScreen::Sight ByteScreen::sightSideBySide(const unsigned char* b, std::size_t n) const
{
    bool seen = false;
    for (std::size_t at = 0;; at += 16) {
        const bool last = at + 16 >= n;
        if (last)
            at = n - 16;
        const __m128i block = load(b + at);
        __m128i certain = _mm_setzero_si128();
        for (const auto& probe : m_certainBytes)
            certain = _mm_or_si128(certain, _mm_cmpeq_epi8(block, load(probe.data())));
        for (unsigned hits = unsigned(_mm_movemask_epi8(certain)); hits != 0; hits &= hits - 1) {
            const std::size_t i = at + std::size_t(qCountTrailingZeroBits(hits));
            // The byte before is read from the text, not the block, so a hit in lane 0 still sees
            // the end of the previous block.
            if (i == 0 || !m_leads[b[i - 1]])
                return Sight::Certain;
            // After a lead the byte may be the second half of a pair, so it proves nothing but
            // keeps the row as a Maybe.
            seen = true;
        }
        // Once something possible was seen, the probes can add nothing; the blocks that follow are
        // searched for certain bytes alone.
        if (!seen) {
            const __m128i before = at == 0 ? _mm_slli_si128(block, 1) : load(b + at - 1);
            const std::array<unsigned char, 16>* probe = m_bytes.data();
            // Only the first word's probes are read, which is why this holds for a screen of one
            // word.
            const WordProbes& word = m_probes.front();
            __m128i hits = _mm_setzero_si128();
            for (unsigned k = 0; k < word.singles; ++k, ++probe)
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, load(probe->data())));
            for (unsigned k = 0; k < word.pairs; ++k, probe += 2) {
                const __m128i lead = _mm_cmpeq_epi8(before, load(probe[0].data()));
                hits = _mm_or_si128(
                    hits, _mm_and_si128(lead, _mm_cmpeq_epi8(block, load(probe[1].data()))));
            }
            seen = _mm_movemask_epi8(hits) != 0;
        }
        if (last)
            return seen ? Sight::Maybe : Sight::Absent;
    }
}

#else

// Without SSE2 the constructor fills no probes, so the callers choose the table by themselves;
// these two definitions give their other branch the same answer.
ByteScreen::Sight ByteScreen::sightSideBySide(const unsigned char* b, std::size_t n) const
{
    return sightByTable(b, n);
}

bool ByteScreen::seesEveryWordSideBySide(const unsigned char* b, std::size_t n) const
{
    return seesEveryWordByTable(b, n);
}

#endif
