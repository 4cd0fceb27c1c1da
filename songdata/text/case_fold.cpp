#include "songdata/text/case_fold.h"

#include "songdata/text/cp932.h"

#include <QChar>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Every unit of the basic plane folded, made once: Qt's look-up per unit was
// a tenth of a title sort.
struct FoldedUnits
{
    char16_t of[0x10000];

    FoldedUnits()
    {
        for (char32_t u = 0; u < 0x10000; ++u)
            of[u] = static_cast<char16_t>(QChar::toCaseFolded(u));
    }
};

// Code page 932 decoded and folded in one look-up: a byte on its own, or a
// lead byte with the byte after it. Decoding first and folding each unit
// after was a fifth of keying a title sort.
struct FoldedCp932
{
    static constexpr char16_t notAPair = 0xFFFF; // no character decodes to it
    char16_t single[256];
    bool lead[256] = {};
    std::vector<char16_t> pairs = std::vector<char16_t>(128 * 256, notAPair); // leads from 0x80

    FoldedCp932()
    {
        char16_t unit[2];
        for (int b = 0; b < 256; ++b) {
            const auto in = static_cast<unsigned char>(b);
            cp932::decode(&in, 1, unit);
            single[b] = foldedUnitAt(unit, 1, 0);
        }
        for (int l = 0x80; l < 0x100; ++l) {
            for (int trail = 0; trail < 0x100; ++trail) {
                const unsigned char in[2] = {static_cast<unsigned char>(l),
                                             static_cast<unsigned char>(trail)};
                if (cp932::decode(in, 2, unit) == 1) {
                    pairs[std::size_t(l - 0x80) * 256 + std::size_t(trail)] =
                        foldedUnitAt(unit, 1, 0);
                    lead[l] = true;
                }
            }
        }
    }
};

} // namespace

std::size_t foldedCp932(const unsigned char* in, std::size_t n, char16_t* out)
{
    static const FoldedCp932 t;
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time, their capitals made small together:
        // locations, and many titles, are ASCII from end to end. Looked
        // for only from an ASCII byte on: a text of kanji and kana would
        // read and test eight bytes before each of its characters.
        if (in[i] < 0x80 && i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, in + i, 8);
            constexpr std::uint64_t highBits = 0x8080808080808080ULL;
            if ((word & highBits) == 0) {
                // A byte's high bit is set by adding 0x3F from 'A' on and
                // by adding 0x25 from past 'Z' on; no sum carries.
                const std::uint64_t capitals =
                    (word + 0x3F3F3F3F3F3F3F3FULL) & ~(word + 0x2525252525252525ULL) & highBits;
                word |= capitals >> 2;
                unsigned char small[8];
                std::memcpy(small, &word, 8);
                for (int k = 0; k < 8; ++k)
                    out[used + std::size_t(k)] = small[k];
                used += 8;
                i += 8;
                continue;
            }
        }
        const unsigned char b = in[i];
        if (b >= 0x80 && t.lead[b] && i + 1 < n) {
            const char16_t u = t.pairs[std::size_t(b - 0x80) * 256 + in[i + 1]];
            if (u != FoldedCp932::notAPair) {
                out[used++] = u;
                i += 2;
                continue;
            }
        }
        out[used++] = t.single[b];
        ++i;
    }
    return used;
}

char16_t foldedUnitBeyondAscii(char16_t unit)
{
    static const FoldedUnits units;
    return units.of[unit];
}

char16_t foldedSurrogateAt(const char16_t* text, std::size_t size, std::size_t i)
{
    const char16_t u = text[i];
    if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(text[i + 1]))
        return QChar::highSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(u, text[i + 1])));
    if (QChar::isLowSurrogate(u) && i > 0 && QChar::isHighSurrogate(text[i - 1]))
        return QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(text[i - 1], u)));
    return u;
}
