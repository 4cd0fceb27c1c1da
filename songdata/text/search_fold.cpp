/*
 * Folds UTF-16 units or code page 932 bytes into one search form by table lookup, joining voiced
 * marks to kana as it writes. A table over the 16-bit units holds the width, kana and case steps,
 * and the byte tables are filled by decoding bytes and looking the units up in it, so both routes
 * share one set of rules. Each table is built on first use and only read afterwards. Joining
 * depends on the unit written before, so it happens in put and not in the tables.
 */
#include "songdata/text/search_fold.h"

#include "songdata/text/case_fold.h"
#include "songdata/text/cp932.h"

#include <QChar>
#include <array>
#include <vector>

namespace searchFold {
namespace {

constexpr char16_t voicedMark = 0x3099;
constexpr char16_t semiVoicedMark = 0x309A;

// U+FF61 to U+FF9F, the half-width katakana block, in full width; the two
// marks become the combining ones so that they can join the kana before.
constexpr char16_t halfWidthKana[] = u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコ"
                                     u"サシスセソタチツテトナニヌネノハヒフヘホマミムメモ"
                                     u"ヤユヨラリルレロワン\u3099\u309A";
// The literal's terminating zero is counted too: 63 characters and the zero make 64.
static_assert(sizeof halfWidthKana / sizeof(char16_t) == 0xFFA0 - 0xFF61 + 1);

// Indexed by the distance from U+FFE0, so the order matters: U+FFE5 has index 5 and gives U+00A5.
constexpr char16_t fullWidthSigns[] = u"\u00A2\u00A3\u00AC\u00AF\u00A6\u00A5\u20A9";

char16_t widthFolded(char16_t u)
{
    // Full-width forms lie 0xFEE0 above ASCII: U+FF21 becomes U+0041, the letter A.
    if (u >= 0xFF01 && u <= 0xFF5E)
        return static_cast<char16_t>(u - 0xFEE0);
    if (u >= 0xFF61 && u <= 0xFF9F)
        return halfWidthKana[u - 0xFF61];
    if (u >= 0xFFE0 && u <= 0xFFE6)
        return fullWidthSigns[u - 0xFFE0];
    if (u == 0x3000)
        return u' ';
    return u;
}

char16_t kanaFolded(char16_t u)
{
    // Katakana lie 0x60 above hiragana: U+304B (か) becomes U+30AB (カ). U+309D and U+309E are the
    // iteration marks.
    if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E)
        return static_cast<char16_t>(u + 0x60);
    return u;
}

char16_t computed(char16_t u)
{
    if (cp932::isEscape(u))
        return 0xFFFD;
    // Width goes first, so that the later steps see ordinary letters and kana. The leading :: is
    // needed: a plain foldedUnit would be the one of this namespace, which reads the table while
    // it is still being built.
    return ::foldedUnit(kanaFolded(widthFolded(u)));
}

const std::vector<char16_t>& table()
{
    static const std::vector<char16_t> folded = [] {
        std::vector<char16_t> t(0x10000);
        // The counter is wider than 16 bits because a char16_t would wrap to 0 and never reach the
        // end.
        for (std::size_t u = 0; u < t.size(); ++u)
            t[u] = computed(static_cast<char16_t>(u));
        return t;
    }();
    return folded;
}

// The kana that a voiced (or semi-voiced) mark after it turns into, or 0.
char16_t joined(char16_t kana, char16_t mark)
{
    const bool voiced = mark == voicedMark;
    // Plain and voiced kana alternate, the plain ones at odd code points up to U+30C1 (チ). The
    // small ッ at U+30C3 shifts the rest, so from U+30C4 (ツ) the plain ones are even.
    if ((kana >= 0x30AB && kana <= 0x30C2 && kana % 2 == 1) ||
        (kana >= 0x30C4 && kana <= 0x30C8 && kana % 2 == 0))
        return voiced ? static_cast<char16_t>(kana + 1) : 0;
    // This row comes in threes, plain, voiced, semi-voiced: U+30CF (ハ), U+30D0 (バ), U+30D1 (パ).
    if (kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0)
        return static_cast<char16_t>(kana + (voiced ? 1 : 2));
    if (!voiced)
        return 0;
    switch (kana) {
    case 0x30A6:
        return 0x30F4; // ヴ
    case 0x30EF:
    case 0x30F0:
    case 0x30F1:
    case 0x30F2:
        return static_cast<char16_t>(kana + 8); // ヷ ヸ ヹ ヺ
    case 0x30FD:
        return 0x30FE;
    default:
        return 0;
    }
}

// Code page 932 decoded and folded in one lookup: a byte on its own, or a
// lead byte with the byte after it.
struct FoldedCp932
{
    static constexpr char16_t none = 0xFFFF; // not a pair
    std::array<char16_t, 256> single{};
    std::array<bool, 256> lead{};
    std::vector<char16_t> pairs = std::vector<char16_t>(256 * 256, none);
    bool asciiFoldsSmall = true;

    FoldedCp932()
    {
        const std::vector<char16_t>& t = table();
        char16_t units[2];
        for (int b = 0; b < 256; ++b) {
            const unsigned char in = static_cast<unsigned char>(b);
            cp932::decode(&in, 1, units);
            single[b] = t[units[0]];
            if (b < 0x80)
                asciiFoldsSmall =
                    asciiFoldsSmall && single[b] == (b >= 'A' && b <= 'Z' ? b + 0x20 : b);
        }
        for (int l = 0x80; l < 0x100; ++l) {
            for (int trail = 0; trail < 0x100; ++trail) {
                const unsigned char in[2] = {static_cast<unsigned char>(l),
                                             static_cast<unsigned char>(trail)};
                // One unit from two bytes means that they form a single character; otherwise the
                // entry stays none.
                if (cp932::decode(in, 2, units) == 1) {
                    pairs[l * 256 + trail] = t[units[0]];
                    lead[l] = true;
                }
            }
        }
    }
};

const FoldedCp932& foldedCp932()
{
    static const FoldedCp932 tables;
    return tables;
}

// Appends a folded unit, joining a mark to the kana before it.
inline void put(char16_t u, char16_t* out, std::size_t& used)
{
    // A joined mark takes no place of its own: カ and a voiced mark leave just ガ. A mark that
    // cannot join is kept as a unit.
    if ((u == voicedMark || u == semiVoicedMark) && used > 0) {
        if (const char16_t kana = joined(out[used - 1], u)) {
            out[used - 1] = kana;
            return;
        }
    }
    out[used++] = u;
}

} // namespace

std::size_t foldCp932(const unsigned char* in, std::size_t n, char16_t* out)
{
    const FoldedCp932& t = foldedCp932();
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            out[used++] = t.single[b];
            ++i;
            continue;
        }
        // A lead byte that ends the text or has no valid partner is folded alone, and the byte
        // after it is then read afresh.
        if (t.lead[b] && i + 1 < n) {
            const char16_t u = t.pairs[b * 256 + in[i + 1]];
            if (u != FoldedCp932::none) {
                out[used++] = u;
                i += 2;
                continue;
            }
        }
        // Half-width marks are single bytes, so joining happens here, also to a kana that a pair
        // has just written.
        put(t.single[b], out, used);
        ++i;
    }
    return used;
}

bool asciiFoldsSmall()
{
    return foldedCp932().asciiFoldsSmall;
}

bool leadsPair(unsigned char byte)
{
    return foldedCp932().lead[byte];
}

Cp932Sources cp932SourcesOf(char16_t unit)
{
    const FoldedCp932& t = foldedCp932();
    const auto seenAs = [unit](char16_t u) {
        // For ガ this accepts ガ itself and カ, which a following mark can turn into it.
        return u == unit || joined(u, voicedMark) == unit || joined(u, semiVoicedMark) == unit;
    };
    Cp932Sources sources;
    for (int b = 0; b < 256; ++b) {
        if (seenAs(t.single[b]))
            sources.singles.push_back(static_cast<unsigned char>(b));
    }
    // The index is lead << 8 | trail, and only leads from 0x80 up were filled in.
    for (int pair = 0x8000; pair < 0x10000; ++pair) {
        const char16_t u = t.pairs[std::size_t(pair)];
        if (u != FoldedCp932::none && seenAs(u))
            sources.pairs.push_back(static_cast<std::uint16_t>(pair));
    }
    return sources;
}

char16_t foldedUnit(char16_t unit)
{
    return table()[unit];
}

std::size_t fold(const char16_t* in, std::size_t n, char16_t* out)
{
    const char16_t* const t = table().data();
    std::size_t used = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // An unpaired surrogate goes through the table like any other unit.
        if (QChar::isHighSurrogate(in[i]) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            // A pair folds as the code point it encodes.
            out[used++] = ::foldedUnitAt(in, n, i);
            out[used++] = ::foldedUnitAt(in, n, i + 1);
            ++i;
            continue;
        }
        put(t[in[i]], out, used);
    }
    return used;
}

} // namespace searchFold
