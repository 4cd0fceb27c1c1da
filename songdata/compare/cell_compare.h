#pragma once

#include <QStringView>

// The order of list cells when sorting by a column. A cell that is a whole
// number ("-" and digits, with spaces before or after them but none inside)
// compares as a number, a number comes before a text, and texts compare
// letter by letter without regard to case. Cells that this calls equal but
// that are different texts ("abc" and "ABC", "7" and "007") are ordered by
// their exact text, so that only identical cells compare equal and a sort
// in the other direction reverses every pair that is not identical.
// Returns <0, 0 or >0.
int compareCells(QStringView a, QStringView b);

// The same order for cells whose collation has already compared equal:
// unit by unit, the shorter first.
int compareExactly(QStringView a, QStringView b);

// A cell read as a whole number.
struct WholeNumber
{
    bool valid = false;
    bool negative = false;
    QStringView digits; // without leading zeros or spaces
};

WholeNumber wholeNumber(QStringView text);
