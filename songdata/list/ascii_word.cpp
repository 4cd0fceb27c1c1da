#include "songdata/list/ascii_word.h"

#include "songdata/text/search_fold.h"

#include <QtAlgorithms>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint64_t ones = 0x0101010101010101ull;

constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7Full;

// The high bit of each byte of v that is zero, and of no other.
std::uint64_t zeroBytes(std::uint64_t v)
{
    return ~(((v & lows) + lows) | v | lows);
}

std::uint64_t eightAt(const unsigned char* b)
{
    std::uint64_t eight;
    std::memcpy(&eight, b, 8);
    return eight;
}

} // namespace

AsciiWord::AsciiWord(std::u16string_view word)
{
    std::vector<unsigned char> firsts;
    for (int b = 0; b < 128; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        char16_t folded[1];
        const bool alone = searchFold::foldCp932(&byte, 1, folded) == 1 && folded[0] < 0x80;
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
    if (word.size() < 2 || firsts.empty() || firsts.size() > 2 || seconds.empty() ||
        seconds.size() > 2)
        return;
    for (const char16_t unit : word) {
        if (unit >= 0x80 || std::find(m_folded.begin(), m_folded.end(), unit) == m_folded.end())
            return;
    }
    m_first[0] = firsts.front();
    m_first[1] = firsts.back();
    m_second[0] = seconds.front();
    m_second[1] = seconds.back();
    m_word = word;
}

bool AsciiWord::standsAt(const unsigned char* b, std::size_t at) const
{
    if (at > 0 && m_leads[b[at - 1]])
        return false;
    for (std::size_t k = 0; k < m_word.size(); ++k) {
        const unsigned char byte = b[at + k];
        if (byte >= 0x80 || m_folded[byte] != m_word[k])
            return false;
    }
    return true;
}

bool AsciiWord::surelyIn(QByteArrayView field) const
{
    const auto* b = reinterpret_cast<const unsigned char*>(field.data());
    const auto n = std::size_t(field.size());
    if (m_word.size() > n)
        return false;
    const std::size_t places = n - m_word.size() + 1;
    std::size_t at = 0;
    // Eight places at a time: where a byte of the first unit is, and one of
    // the second after it (the word has two units at least, so the eight
    // bytes after stay within the field).
    for (; at + 8 <= places; at += 8) {
        const std::uint64_t here = eightAt(b + at);
        const std::uint64_t next = eightAt(b + at + 1);
        for (std::uint64_t hits =
                 (zeroBytes(here ^ (ones * m_first[0])) | zeroBytes(here ^ (ones * m_first[1]))) &
                 (zeroBytes(next ^ (ones * m_second[0])) | zeroBytes(next ^ (ones * m_second[1])));
             hits != 0; hits &= hits - 1) {
            if (standsAt(b, at + std::size_t(qCountTrailingZeroBits(hits)) / 8))
                return true;
        }
    }
    for (; at < places; ++at) {
        if (standsAt(b, at))
            return true;
    }
    return false;
}
