/*
 * Measures the decimal number a string starts with and converts number text to a double,
 * independently of the user's locale.
 */
#include "songdata/decimal_scan.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

DecimalScan scanDecimal(std::string_view s)
{
    DecimalScan scan;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i]))
            ++scan.digits;
        else if (s[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (scan.digits == 0)
        return scan;
    scan.end = i;
    // An exponent counts only with a digit in it: "-1.5e+x" ends at 4, before the e, with 2
    // digits.
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j]))
                ++j;
            scan.end = j;
        }
    }
    return scan;
}

double decimalValue(std::string_view number)
{
    // Created once and kept, so that the decimal point is '.' under every user locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l needs a terminating null, which a string_view does not promise.
    const std::string text(number);
    return strtod_l(text.c_str(), nullptr, cLocale);
}
