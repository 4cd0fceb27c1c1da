/*
 * Folds text for searching, so that full and half width, or hiragana and katakana, make no
 * difference. The rules for a single unit are worked out once, at first use, into a table of all
 * 65536 UTF-16 units. fold looks each unit up there and then joins a voiced mark to the kana
 * written before it, which a table of single units cannot do.
 */
#include "songdata/search_fold.h"

#include "songdata/cell_compare.h"
#include "songdata/cp932.h"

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
// The block has 63 units and the literal ends in a NUL, hence 64; a sign lost or added would shift
// every look-up after it.
static_assert(sizeof halfWidthKana / sizeof(char16_t) == 0xFFA0 - 0xFF61 + 1);

constexpr char16_t fullWidthSigns[] = u"\u00A2\u00A3\u00AC\u00AF\u00A6\u00A5\u20A9";

char16_t widthFolded(char16_t u)
{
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
    if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E)
        return static_cast<char16_t>(u + 0x60);
    return u;
}

char16_t computed(char16_t u)
{
    if (cp932::isEscape(u))
        return 0xFFFD;
    // The leading :: matters: searchFold::foldedUnit reads the very table this call is filling.
    return ::foldedUnit(kanaFolded(widthFolded(u)));
}

const std::vector<char16_t>& table()
{
    static const std::vector<char16_t> folded = [] {
        std::vector<char16_t> t(0x10000);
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
    // A voiced kana directly follows its plain one, as U+30AB and U+30AC do. The small tsu at
    // U+30C3 has no voiced form and shifts the plain ones from odd to even.
    if ((kana >= 0x30AB && kana <= 0x30C2 && kana % 2 == 1) ||
        (kana >= 0x30C4 && kana <= 0x30C8 && kana % 2 == 0))
        return voiced ? static_cast<char16_t>(kana + 1) : 0;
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

} // namespace

char16_t foldedUnit(char16_t unit)
{
    return table()[unit];
}

std::size_t fold(const char16_t* in, std::size_t n, char16_t* out)
{
    const char16_t* const t = table().data();
    std::size_t used = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = t[in[i]];
        // A mark with nothing before it, or after a kana it cannot join, is kept as a unit of its
        // own. Joining overwrites the last unit, so out never needs more than n units.
        if ((u == voicedMark || u == semiVoicedMark) && used > 0) {
            if (const char16_t kana = joined(out[used - 1], u)) {
                out[used - 1] = kana;
                continue;
            }
        }
        out[used++] = u;
    }
    return used;
}

} // namespace searchFold
