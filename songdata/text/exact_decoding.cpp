#include "songdata/text/exact_decoding.h"

#include <array>
#include <cstdint>

namespace exactDecoding {
namespace {

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The number of bytes of the sequence that a lead byte starts, and the
// smallest and largest allowed second byte; length 0 where no sequence
// starts. A table, because code page 932 text fails here at its first lead
// byte and should fail without a chain of comparisons.
struct SequenceStart
{
    std::uint8_t length = 0;
    std::uint8_t secondMin = 0;
    std::uint8_t secondMax = 0;
};

constexpr std::array<SequenceStart, 256> sequenceStarts()
{
    std::array<SequenceStart, 256> starts{};
    for (int b = 0xC2; b <= 0xDF; ++b)
        starts[b] = {2, 0x80, 0xBF};
    for (int b = 0xE1; b <= 0xEF; ++b)
        starts[b] = {3, 0x80, 0xBF};
    starts[0xE0] = {3, 0xA0, 0xBF}; // no overlong forms
    starts[0xED] = {3, 0x80, 0x9F}; // no surrogates
    for (int b = 0xF1; b <= 0xF3; ++b)
        starts[b] = {4, 0x80, 0xBF};
    starts[0xF0] = {4, 0x90, 0xBF}; // no overlong forms
    starts[0xF4] = {4, 0x80, 0x8F}; // nothing above U+10FFFF
    return starts;
}

constexpr std::array<SequenceStart, 256> sequenceStart = sequenceStarts();

} // namespace

std::size_t utf8(const unsigned char* in, std::size_t n, char16_t* out)
{
    char16_t* const start = out;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
            continue;
        }
        const SequenceStart s = sequenceStart[lead];
        if (s.length == 0 || n - i < std::size_t(s.length) || in[i + 1] < s.secondMin ||
            in[i + 1] > s.secondMax)
            return notValid;
        std::uint32_t cp = lead & (0xFF >> (s.length + 1));
        for (int k = 1; k < s.length; ++k) {
            if (!isContinuation(in[i + k]))
                return notValid;
            cp = cp << 6 | (in[i + k] & 0x3F);
        }
        if (cp < 0x10000) {
            *out++ = char16_t(cp);
        } else {
            *out++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        i += std::size_t(s.length);
    }
    return std::size_t(out - start);
}

std::size_t doubleByte(const codePage::DecodingTable& table, const unsigned char* in, std::size_t n,
                       char16_t* out)
{
    char16_t* const start = out;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            *out++ = b;
            ++i;
            continue;
        }
        std::uint16_t unit = table.single[b];
        std::size_t length = 1;
        if (table.isLead(b)) {
            unit = i + 1 < n ? table.pair(b, in[i + 1]) : codePage::noMapping;
            length = 2;
        }
        if (unit == codePage::noMapping)
            return notValid;
        *out++ = unit;
        i += length;
    }
    return std::size_t(out - start);
}

} // namespace exactDecoding
