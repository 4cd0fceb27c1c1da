#pragma once

#include <cstddef>

// The units that texts compare by, in the sort and in the find bar alike:
// the case-folded text, folded a whole code point at a time, so that a
// letter beyond the basic plane (Deseret, Osage, Adlam …) folds as one.

// The folded unit for a unit of the basic plane on its own.
char16_t foldedUnit(char16_t unit);

// Unit i of text folded: a unit of a surrogate pair is that unit of the
// pair's folded code point; a lone surrogate stays as it is. Folding never
// moves a character to another plane, so the folded text is as long.
char16_t foldedUnitAt(const char16_t* text, std::size_t size, std::size_t i);
