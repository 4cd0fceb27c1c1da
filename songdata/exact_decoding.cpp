/*
 * Decodes bytes to UTF-16 strictly: the first byte or sequence that does not fit the encoding
 * makes the whole result notValid, so a caller can try another encoding on the same input. Both
 * decoders write at most one unit per input byte, so out needs room for n units, and return the
 * number written. After notValid, out may hold units already decoded.
 */
#include "songdata/exact_decoding.h"

#include <cstdint>

namespace exactDecoding {
namespace {

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The number of bytes of the sequence that lead starts, and the smallest and
// largest allowed second byte; 0 when lead cannot start a sequence.
struct SequenceStart
{
    int length;
    unsigned char secondMin;
    unsigned char secondMax;
};

SequenceStart sequenceStart(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF}; // no overlong forms
    // Tested before the range E1 to EF, which includes it and would let surrogates through.
    if (lead == 0xED)
        return {3, 0x80, 0x9F}; // no surrogates
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3, 0x80, 0xBF};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF}; // no overlong forms
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F}; // nothing above U+10FFFF
    return {0, 0, 0};
}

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
        const SequenceStart s = sequenceStart(lead);
        // The length is compared before in[i + 1] is read, so a sequence cut off by the end of the
        // input is refused without reading past it.
        if (s.length == 0 || n - i < std::size_t(s.length) || in[i + 1] < s.secondMin ||
            in[i + 1] > s.secondMax)
            return notValid;
        // Keeps the payload bits of the lead. For E3 81 82 the mask is 0x0F, leaving 3; the two
        // continuation bytes then make it 0xC1 and 0x3042.
        std::uint32_t cp = lead & (0xFF >> (s.length + 1));
        for (int k = 1; k < s.length; ++k) {
            if (!isContinuation(in[i + k]))
                return notValid;
            cp = cp << 6 | (in[i + k] & 0x3F);
        }
        // Larger code points take a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and
        // DE00.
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
        // For a lead byte the pair decides, whatever the single table holds; a lead with no byte
        // after it counts as unmapped.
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
