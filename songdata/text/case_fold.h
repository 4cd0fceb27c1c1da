#pragma once

// The unit that texts compare by, in the sort and in the find bar alike:
// the case-folded UTF-16 unit.
char16_t foldedUnit(char16_t unit);
