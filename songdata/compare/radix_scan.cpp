/*
 * Reads a prefixed hexadecimal or octal number in one pass, building a double and a 64-bit integer
 * side by side. The double goes on growing when the integer overflows, so whole may be used only
 * while fitsWhole is true.
 */
#include "songdata/compare/radix_scan.h"

#include <limits>

namespace {

int digitValue(char c, int radix)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    // Rejects digits too large for the radix: "&O18" stops before the 8.
    return value < radix ? value : -1;
}

int radixOf(std::string_view text)
{
    if (text.size() < 2 || text[0] != '&')
        return 0;
    if (text[1] == 'H' || text[1] == 'h')
        return 16;
    if (text[1] == 'O' || text[1] == 'o')
        return 8;
    return 0;
}

} // namespace

RadixScan scanRadix(std::string_view text)
{
    RadixScan scan;
    const int radix = radixOf(text);
    if (radix == 0)
        return scan;
    // Set even if no digit follows: "&H" gives value 0 and end 2.
    scan.prefixed = true;
    constexpr std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    std::size_t i = 2;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], radix);
        if (digit < 0)
            break;
        ++scan.digits;
        scan.value = scan.value * radix + digit;
        // Tested before multiplying, since the unsigned product would wrap silently.
        if (scan.whole > (limit - std::uint64_t(digit)) / std::uint64_t(radix))
            scan.fitsWhole = false;
        scan.whole = scan.whole * std::uint64_t(radix) + std::uint64_t(digit);
    }
    scan.end = i;
    return scan;
}
