/*
 * Reads the number a text starts with and ignores what follows it. Blanks are dropped first,
 * wherever they stand, so "1 2" counts as "12"; a prefix of &H or &O then picks hexadecimal or
 * octal digits, and other text goes to the decimal scan. Text without a number gives 0.
 */
#include "songdata/parse_leading_number.h"

#include "songdata/decimal_scan.h"

#include <string>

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
    // A value of -1 passes through unchanged, so both misfits give -1: G is no digit at all, and 8
    // is too large for radix 8.
    return value < radix ? value : -1;
}

// The text without blanks, as Latin-1; anything outside it stops a number
// anyway, so it becomes a character that fits no rule.
std::string compact(QStringView text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == ' ' || u == '\t' || u == '\n')
            continue;
        out.push_back(u < 0x80 ? static_cast<char>(u) : '\x7F');
    }
    return out;
}

double radixNumber(const std::string& s, std::size_t from, int radix)
{
    double value = 0;
    for (std::size_t i = from; i < s.size(); ++i) {
        const int digit = digitValue(s[i], radix);
        if (digit < 0)
            break;
        value = value * radix + digit;
    }
    return value;
}

} // namespace

double parseLeadingNumber(QStringView text)
{
    const std::string s = compact(text);
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h')
            return radixNumber(s, 2, 16);
        if (s[1] == 'O' || s[1] == 'o')
            return radixNumber(s, 2, 8);
    }
    const DecimalScan scan = scanDecimal(s);
    return scan.digits == 0 ? 0.0 : decimalValue(std::string_view(s).substr(0, scan.end));
}
