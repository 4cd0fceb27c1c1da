/*
 * Orders cells in two stages: collate ranks them as numbers or case-folded texts, and
 * compareExactly breaks its ties by the raw units. The tie-break makes the order total, so "007"
 * comes before "7" although both are the number 7. wholeNumber decides which cells count as
 * numbers, and its digits view points into the caller's text.
 */
#include "songdata/compare/cell_compare.h"

#include "songdata/text/case_fold.h"

#include <QChar>

WholeNumber wholeNumber(QStringView text)
{
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && text[i] == u' ')
        ++i;
    while (end > i && text[end - 1] == u' ')
        --end;
    WholeNumber n;
    if (i < end && text[i] == u'-') {
        n.negative = true;
        ++i;
    }
    // A blank cell or a lone "-" has no digits and is a text.
    if (i == end)
        return {};
    // Outer spaces are already trimmed, so a space found here is an inner one: "1 30" is a text.
    for (qsizetype k = i; k < end; ++k) {
        if (text[k] < u'0' || text[k] > u'9')
            return {};
    }
    while (i < end && text[i] == u'0')
        ++i;
    n.valid = true;
    // Empty for zero: "000" is valid with no digits and so ranks below every positive number.
    n.digits = text.mid(i, end - i);
    if (n.digits.isEmpty())
        n.negative = false; // -0 is 0
    return n;
}

namespace {

int compareNumbers(const WholeNumber& a, const WholeNumber& b)
{
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    int magnitude = 0;
    if (a.digits.size() != b.digits.size())
        magnitude = a.digits.size() < b.digits.size() ? -1 : 1;
    else
        magnitude = compareExactly(a.digits, b.digits);
    return a.negative ? -magnitude : magnitude;
}

int compareFolded(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const auto* aUnits = reinterpret_cast<const char16_t*>(a.utf16());
    const auto* bUnits = reinterpret_cast<const char16_t*>(b.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        // The folding is given the whole text and an index, not a lone unit.
        const char16_t x = foldedUnitAt(aUnits, std::size_t(a.size()), std::size_t(i));
        const char16_t y = foldedUnitAt(bUnits, std::size_t(b.size()), std::size_t(i));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int collate(QStringView a, QStringView b)
{
    const WholeNumber x = wholeNumber(a);
    const WholeNumber y = wholeNumber(b);
    if (x.valid && y.valid)
        return compareNumbers(x, y);
    if (x.valid != y.valid)
        return x.valid ? -1 : 1;
    return compareFolded(a, b);
}

} // namespace

int compareExactly(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i].unicode() < b[i].unicode() ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compareCells(QStringView a, QStringView b)
{
    const int collated = collate(a, b);
    return collated != 0 ? collated : compareExactly(a, b);
}
