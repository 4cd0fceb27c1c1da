#include "songdata/text/case_fold.h"

#include <QChar>

namespace {

// Every unit of the basic plane folded, made once: Qt's look-up per unit was
// a tenth of a title sort.
struct FoldedUnits
{
    char16_t of[0x10000];

    FoldedUnits()
    {
        for (char32_t u = 0; u < 0x10000; ++u)
            of[u] = static_cast<char16_t>(QChar::toCaseFolded(u));
    }
};

} // namespace

char16_t foldedUnitBeyondAscii(char16_t unit)
{
    static const FoldedUnits units;
    return units.of[unit];
}

char16_t foldedSurrogateAt(const char16_t* text, std::size_t size, std::size_t i)
{
    const char16_t u = text[i];
    if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(text[i + 1]))
        return QChar::highSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(u, text[i + 1])));
    if (QChar::isLowSurrogate(u) && i > 0 && QChar::isHighSurrogate(text[i - 1]))
        return QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(text[i - 1], u)));
    return u;
}
