#include "songdata/text/case_fold.h"

#include <QChar>

char16_t foldedUnit(char16_t u)
{
    if (u < 0x80)
        return u >= 'A' && u <= 'Z' ? static_cast<char16_t>(u + 32) : u;
    return static_cast<char16_t>(QChar::toCaseFolded(static_cast<char32_t>(u)));
}

char16_t foldedUnitAt(const char16_t* text, std::size_t size, std::size_t i)
{
    const char16_t u = text[i];
    if (!QChar::isSurrogate(u))
        return foldedUnit(u);
    if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(text[i + 1]))
        return QChar::highSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(u, text[i + 1])));
    if (QChar::isLowSurrogate(u) && i > 0 && QChar::isHighSurrogate(text[i - 1]))
        return QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(text[i - 1], u)));
    return u;
}
