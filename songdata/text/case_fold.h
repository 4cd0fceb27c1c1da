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

// The folded units of n bytes of code page 932, straight from the bytes:
// foldedUnitAt of every unit cp932::decode gives, one look-up a character
// through a table of every byte and byte pair (code page 932 decodes to the
// basic plane alone, its escapes to lone surrogates that fold as
// themselves). out holds room for n units; returns how many it wrote, as
// many as cp932::decode writes.
std::size_t foldedCp932(const unsigned char* in, std::size_t n, char16_t* out);
