/*
 * Finds the decimal number at the start of a text and converts it in a second step. scanDecimal
 * only measures, so the caller cuts the text at end and passes that part to decimalValue, which
 * does not check it again. beyondLargest serves the case where the conversion reports a number out
 * of range without saying in which direction.
 */
#include "songdata/compare/decimal_scan.h"

#include <charconv>
#include <limits>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Which way a number that a double cannot hold went: the power of ten of
// its first significant digit, from the digits before the point, the zeros
// after it and the exponent. Only its sign matters.
bool beyondLargest(std::string_view number)
{
    long long place = 0;
    bool seenPoint = false, significant = false;
    std::size_t i = 0;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        const char c = number[i];
        if (c == '.') {
            seenPoint = true;
        } else if (isDigit(c)) {
            // "123" gives place 3 and "0.001" gives -2; zeros before the first significant digit
            // count only after the point.
            significant = significant || c != '0';
            if (!seenPoint && significant)
                ++place;
            else if (seenPoint && !significant)
                --place;
        }
    }
    long long exponent = 0;
    bool negativeExponent = false;
    // Steps over the "e"; without an exponent i passes the end and the loop below does nothing.
    if (++i < number.size() && (number[i] == '+' || number[i] == '-'))
        negativeExponent = number[i++] == '-';
    for (; i < number.size() && isDigit(number[i]); ++i)
        exponent = std::min(exponent * 10 + (number[i] - '0'), 100000000LL);
    return place + (negativeExponent ? -exponent : exponent) > 0;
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
    // A sign or point alone leaves end at 0.
    if (scan.digits == 0)
        return scan;
    scan.end = i;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        // An "E" without digits is left out: "12e+" ends after "12".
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
    const bool negative = !number.empty() && number.front() == '-';
    // std::from_chars rejects a leading "+", so the sign is taken off here and applied at the end,
    // which also gives "-1e-400" its negative zero.
    if (!number.empty() && (number.front() == '-' || number.front() == '+'))
        number.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range)
        value = beyondLargest(number) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}
