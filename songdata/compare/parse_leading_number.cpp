#include "songdata/compare/parse_leading_number.h"

#include "songdata/compare/decimal_scan.h"
#include "songdata/compare/radix_scan.h"

#include <string>

namespace {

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

} // namespace

double parseLeadingNumber(QStringView text)
{
    const std::string s = compact(text);
    if (const RadixScan radix = scanRadix(s); radix.prefixed)
        return radix.value;
    const DecimalScan scan = scanDecimal(s);
    return scan.digits == 0 ? 0.0 : decimalValue(std::string_view(s).substr(0, scan.end));
}
