#pragma once

#include <cstddef>

// The units that texts compare by, in the sort and in the find bar alike:
// the case-folded text, folded a whole code point at a time, so that a
// letter beyond the basic plane (Deseret, Osage, Adlam …) folds as one.

// The folded unit of a unit of the basic plane past ASCII, read from a
// table of every unit made once.
char16_t foldedUnitBeyondAscii(char16_t unit);

// The folded unit for a unit of the basic plane on its own. Inline, as
// sorting folds every unit of a million cells and most are ASCII.
inline char16_t foldedUnit(char16_t unit)
{
    if (unit < 0x80)
        return unit >= 'A' && unit <= 'Z' ? static_cast<char16_t>(unit + 32) : unit;
    return foldedUnitBeyondAscii(unit);
}

// Unit i of a surrogate pair's folded code point; a lone surrogate as it is.
char16_t foldedSurrogateAt(const char16_t* text, std::size_t size, std::size_t i);

// Unit i of text folded: a unit of a surrogate pair is that unit of the
// pair's folded code point; a lone surrogate stays as it is. Folding never
// moves a character to another plane, so the folded text is as long.
inline char16_t foldedUnitAt(const char16_t* text, std::size_t size, std::size_t i)
{
    const char16_t unit = text[i];
    if (unit < 0xD800 || unit > 0xDFFF)
        return foldedUnit(unit);
    return foldedSurrogateAt(text, size, i);
}
