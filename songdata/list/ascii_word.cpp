/*
 * Answers quickly whether a row surely holds an ASCII word, by comparing raw bytes. The
 * constructor folds each ASCII byte once into a table and picks the bytes that can begin the word.
 * surelyIn() scans the row's text for the first two units, standsInItsField() finds the field a
 * hit lies in, and standsAt() checks the whole word there. Callers have to ask isSeeable() first,
 * since surelyIn() counts on a word of at least two units.
 */
#include "songdata/list/ascii_word.h"

#include "songdata/text/search_fold.h"

#include <QtAlgorithms>
#include <algorithm>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TORVIN_WORD_SIDE_BY_SIDE 1
#endif

AsciiWord::AsciiWord(std::u16string_view word)
{
    std::vector<unsigned char> firsts;
    for (int b = 0; b < 128; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        char16_t folded[1];
        const bool alone = searchFold::foldCp932(&byte, 1, folded) == 1 && folded[0] < 0x80;
        // 0xFFFF can never equal a unit of a seeable word, as those are all below 0x80, so such a
        // byte simply fails the comparison.
        m_folded[std::size_t(b)] = alone ? folded[0] : char16_t(0xFFFF);
        if (alone && !word.empty() && folded[0] == word.front())
            firsts.push_back(byte);
    }
    for (int b = 0; b < 256; ++b)
        m_leads[std::size_t(b)] = searchFold::leadsPair(static_cast<unsigned char>(b));
    std::vector<unsigned char> seconds;
    for (int b = 0; b < 128 && word.size() > 1; ++b) {
        if (m_folded[std::size_t(b)] == word[1])
            seconds.push_back(static_cast<unsigned char>(b));
    }
    // The scan has room for two source bytes per unit. Returning here leaves m_word empty, which
    // is what isSeeable() reports.
    if (word.size() < 2 || firsts.empty() || firsts.size() > 2 || seconds.empty() ||
        seconds.size() > 2)
        return;
    for (const char16_t unit : word) {
        if (unit >= 0x80 || std::find(m_folded.begin(), m_folded.end(), unit) == m_folded.end())
            return;
    }
    m_first[0] = firsts.front();
    // With a single source byte front() and back() are the same, so both slots hold it and the
    // scan needs no special case.
    m_first[1] = firsts.back();
    m_second[0] = seconds.front();
    m_second[1] = seconds.back();
    m_word = word;
}

bool AsciiWord::standsAt(const unsigned char* b, std::size_t at) const
{
    // The byte before may itself be the second of a pair, in which case this refuses a real match;
    // that is allowed, as false only means not sure.
    if (at > 0 && m_leads[b[at - 1]])
        return false;
    for (std::size_t k = 0; k < m_word.size(); ++k) {
        const unsigned char byte = b[at + k];
        if (byte >= 0x80 || m_folded[byte] != m_word[k])
            return false;
    }
    return true;
}

bool AsciiWord::standsInItsField(const SongList& list, SongList::Stored row, const char* at) const
{
    for (const int column : {cell::Title, cell::Artist, cell::Genre, cell::Location}) {
        const QByteArrayView field = list.fieldBytes(row, column);
        if (at < field.data() || at >= field.data() + field.size())
            continue;
        const auto offset = std::size_t(at - field.data());
        // The length is checked before standsAt() reads, so a word begun at the end of one field
        // is not completed from the bytes of the next.
        return offset + m_word.size() <= std::size_t(field.size()) &&
               standsAt(reinterpret_cast<const unsigned char*>(field.data()), offset);
    }
    return false;
}

bool AsciiWord::surelyIn(const SongList& list, SongList::Stored row) const
{
    const QByteArrayView text = list.rowTextBytes(row);
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const auto n = std::size_t(text.size());
    if (n < m_word.size())
        return false;
    const std::size_t places = n - 1; // where the first unit may stand with one after it
    std::size_t at = 0;
#ifdef TORVIN_WORD_SIDE_BY_SIDE
    // Sixteen places at a time: a byte of the first unit with one of the
    // second after it; the rest of the word and its field are looked at
    // only there.
    const __m128i first0 = _mm_set1_epi8(char(m_first[0]));
    const __m128i first1 = _mm_set1_epi8(char(m_first[1]));
    const __m128i second0 = _mm_set1_epi8(char(m_second[0]));
    const __m128i second1 = _mm_set1_epi8(char(m_second[1]));
    // The second load ends at b[at + 16], at most the last byte. With n = 40 there are 39 places:
    // blocks start at 0 and 16, and places 32 to 38 are left to the loop below.
    for (; at + 16 <= places; at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at + 1));
        const __m128i hits = _mm_and_si128(
            _mm_or_si128(_mm_cmpeq_epi8(here, first0), _mm_cmpeq_epi8(here, first1)),
            _mm_or_si128(_mm_cmpeq_epi8(next, second0), _mm_cmpeq_epi8(next, second1)));
        // Bit k stands for place at + k; mask & (mask - 1) drops the lowest bit, so hits are tried
        // from left to right.
        for (unsigned mask = unsigned(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1) {
            if (standsInItsField(list, row, text.data() + at + qCountTrailingZeroBits(mask)))
                return true;
        }
    }
#endif
    for (; at < places; ++at) {
        if ((b[at] == m_first[0] || b[at] == m_first[1]) &&
            (b[at + 1] == m_second[0] || b[at + 1] == m_second[1]) &&
            standsInItsField(list, row, text.data() + at))
            return true;
    }
    return false;
}
