#include "songdata/compare/sort_key.h"

#include "songdata/compare/cell_compare.h"
#include "songdata/text/case_fold.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int maxExactDigits = 18; // below 2^63 whatever the digits

SortKey numberKey(const WholeNumber& n)
{
    SortKey key;
    if (n.digits.size() > maxExactDigits) {
        // Beyond every number that fits a key, on the side of its sign.
        key.high = n.negative ? 0 : std::numeric_limits<std::uint64_t>::max();
        return key;
    }
    long long value = 0;
    for (const QChar ch : n.digits)
        value = value * 10 + (ch.unicode() - '0');
    if (n.negative)
        value = -value;
    key.high = std::uint64_t(value) ^ (std::uint64_t(1) << 63);
    key.exact = 1;
    return key;
}

} // namespace

SortKey sortKey(QStringView text, char16_t* folded)
{
    const WholeNumber n = wholeNumber(text);
    if (n.valid)
        return numberKey(n);
    SortKey key;
    key.isText = 1;
    bool nul = false;
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const auto size = std::size_t(text.size());
    // Spaces fold as themselves: a title's cell ends in dozens of them.
    std::size_t spaces = size;
    while (spaces > 0 && units[spaces - 1] == u' ')
        --spaces;
    const auto keep = [&](std::size_t i, char16_t unit) {
        if (i < sortKeyUnits) {
            std::uint64_t& half = i < 4 ? key.high : key.low;
            half |= std::uint64_t(unit) << (16 * (3 - i % 4));
        }
    };
    for (std::size_t i = 0; i < spaces; ++i) {
        const char16_t unit = foldedUnitAt(units, size, i);
        nul = nul || unit == 0;
        if (folded)
            folded[i] = unit;
        keep(i, unit);
    }
    if (folded)
        std::fill(folded + spaces, folded + size, u' ');
    for (std::size_t i = spaces; i < std::min<std::size_t>(size, sortKeyUnits); ++i)
        keep(i, u' ');
    // Units past the end read as 0, so a NUL inside would look like an end.
    key.exact = text.size() <= sortKeyUnits && !nul;
    return key;
}

bool textSortKeyOfCp932(const char* bytes, int n, int trailingSpaces, char16_t* folded,
                        int& decoded, int& length, SortKey& key)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    // Digits, spaces and '-' are single bytes that no pair ends in, and any
    // other byte decodes to a unit that is none of them.
    if (std::all_of(in, in + n,
                    [](unsigned char b) { return b == ' ' || b == '-' || (b >= '0' && b <= '9'); }))
        return false;
    const auto units = int(foldedCp932(in, std::size_t(n), folded));
    decoded = units;
    length = units + trailingSpaces;
    key = SortKey{};
    key.isText = 1;
    char16_t first[sortKeyUnits] = {};
    const int keyed = std::min(length, sortKeyUnits);
    for (int i = 0; i < keyed; ++i)
        first[i] = i < units ? folded[i] : u' ';
    const auto packed = [&](int from) {
        return std::uint64_t(first[from]) << 48 | std::uint64_t(first[from + 1]) << 32 |
               std::uint64_t(first[from + 2]) << 16 | std::uint64_t(first[from + 3]);
    };
    key.high = packed(0);
    key.low = packed(4);
    // Units past the end read as 0, so a NUL inside would look like an end;
    // only a key that holds the whole text needs to know.
    key.exact = length <= sortKeyUnits && std::find(first, first + keyed, u'\0') == first + keyed;
    return true;
}
