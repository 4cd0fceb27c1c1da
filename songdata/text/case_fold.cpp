#include "songdata/text/case_fold.h"

#include <QChar>

char16_t foldedUnit(char16_t u)
{
    if (u < 0x80)
        return u >= 'A' && u <= 'Z' ? static_cast<char16_t>(u + 32) : u;
    return static_cast<char16_t>(QChar::toCaseFolded(static_cast<char32_t>(u)));
}
