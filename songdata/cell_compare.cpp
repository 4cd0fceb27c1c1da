/*
 * Orders two list cells either directly, through compareCells, or through keys made once per cell
 * by cellKey and compared by compareKeys. When compareKeys sets decided to false its result means
 * nothing, and the caller has to ask compareCells about the texts. Both routes read numbers with
 * wholeNumber and fold texts with foldedUnit, so a change to one route must keep the other in
 * step.
 */
#include "songdata/cell_compare.h"

#include <QChar>

namespace {

// digits is a view into the cell's own characters, so the cell must outlive this.
struct WholeNumber
{
    bool valid = false;
    bool negative = false;
    QStringView digits; // without leading zeros, spaces still inside
    // Spaces are not counted: "1 30" has digitCount 3 although digits spans four units.
    int digitCount = 0;
};

// "-" and digits, once spaces are dropped.
WholeNumber wholeNumber(QStringView text)
{
    WholeNumber n;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && text[i] == u' ')
        ++i;
    if (i < size && text[i] == u'-') {
        n.negative = true;
        ++i;
    }
    bool leading = true;
    qsizetype first = size;
    for (; i < size; ++i) {
        const char16_t u = text[i].unicode();
        if (u == ' ')
            continue;
        if (u < '0' || u > '9')
            return {};
        // Set before leading zeros are skipped, so "0" is a valid number with digitCount 0.
        n.valid = true;
        if (leading && u == '0')
            continue;
        if (leading) {
            leading = false;
            first = i;
        }
        ++n.digitCount;
    }
    if (!n.valid)
        return {};
    n.digits = text.mid(first);
    if (n.digitCount == 0)
        n.negative = false; // -0 is 0
    return n;
}

// Needs equal digit counts without leading zeros; then the first differing digit decides. Spaces
// are stepped over on each side, so "1 30" equals "130".
int compareDigits(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    for (;;) {
        while (i < a.size() && a[i] == u' ')
            ++i;
        while (j < b.size() && b[j] == u' ')
            ++j;
        if (i == a.size() || j == b.size())
            return 0;
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
}

int compareNumbers(const WholeNumber& a, const WholeNumber& b)
{
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    // Without leading zeros, more digits means a larger magnitude. For -12 and -5 the magnitude is
    // 1, negated below to -1.
    int magnitude = a.digitCount != b.digitCount ? (a.digitCount < b.digitCount ? -1 : 1)
                                                 : compareDigits(a.digits, b.digits);
    return a.negative ? -magnitude : magnitude;
}

} // namespace

char16_t foldedUnit(char16_t u)
{
    if (u < 0x80)
        return u >= 'A' && u <= 'Z' ? static_cast<char16_t>(u + 32) : u;
    // Works on single units: a surrogate half folds to itself, so letters beyond the BMP keep
    // their case.
    return static_cast<char16_t>(QChar::toCaseFolded(static_cast<char32_t>(u)));
}

namespace {

inline char16_t folded(char16_t u)
{
    return foldedUnit(u);
}

int compareTexts(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = folded(a[i].unicode());
        const char16_t y = folded(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Only for at most 18 digits, which cellKey checks first; more could overflow.
long long valueOf(const WholeNumber& n)
{
    long long value = 0;
    for (const QChar ch : n.digits) {
        if (ch != u' ')
            value = value * 10 + (ch.unicode() - '0');
    }
    return n.negative ? -value : value;
}

} // namespace

int compareCells(QStringView a, QStringView b)
{
    const WholeNumber x = wholeNumber(a);
    const WholeNumber y = wholeNumber(b);
    if (x.valid && y.valid)
        return compareNumbers(x, y);
    if (x.valid != y.valid)
        return x.valid ? -1 : 1;
    return compareTexts(a, b);
}

CellKey cellKey(QStringView text)
{
    CellKey key;
    const WholeNumber n = wholeNumber(text);
    if (n.valid) {
        // Eighteen digits stay below 10^18, which fits a signed 64-bit integer.
        key.kind = n.digitCount <= 18 ? CellKey::Number : CellKey::LongNumber;
        key.exact = key.kind == CellKey::Number;
        if (key.exact)
            key.number = valueOf(n);
        return key;
    }
    key.kind = CellKey::Text;
    for (qsizetype i = 0; i < 4; ++i) {
        const char16_t u = i < text.size() ? folded(text[i].unicode()) : 0;
        // The first unit lands in the highest 16 bits, so comparing prefixes as integers compares
        // unit by unit. "Ab" becomes 0x0061006200000000; the zeros for missing units put it before
        // "abc".
        key.prefix = key.prefix << 16 | u;
    }
    // A text of up to four units without NUL is wholly in its prefix.
    key.exact = text.size() <= 4 && !text.contains(QChar(0));
    return key;
}

int compareKeys(const CellKey& a, const CellKey& b, bool& decided)
{
    decided = true;
    const bool aNumber = a.kind != CellKey::Text;
    const bool bNumber = b.kind != CellKey::Text;
    if (aNumber != bNumber)
        return aNumber ? -1 : 1;
    if (aNumber) {
        if (a.kind == CellKey::Number && b.kind == CellKey::Number)
            return a.number == b.number ? 0 : (a.number < b.number ? -1 : 1);
        // A LongNumber carries no value, not even its sign, so the texts must decide.
        decided = false;
        return 0;
    }
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix ? -1 : 1;
    // Equal prefixes prove equality only if both texts end within them; "abcd" and "abcde" share
    // one.
    if (a.exact && b.exact)
        return 0;
    decided = false;
    return 0;
}
