#pragma once

#include <QStringView>

// The order of list cells when sorting by a column. Two cells that are whole
// numbers once their spaces are dropped ("-" and digits) compare as numbers,
// a number comes before a text, and texts compare letter by letter without
// regard to case. Returns <0, 0 or >0.
int compareCells(QStringView a, QStringView b);

// A cell's place in that order in one machine word wherever one suffices:
// sorting a million rows compares these and falls back to compareCells only
// when two keys cannot tell their cells apart.
struct CellKey
{
    enum Kind : unsigned char { Number, LongNumber, Text };
    Kind kind = Text;
    bool exact = false;            // value alone orders this cell against any cell of its kind
    long long number = 0;          // Number
    unsigned long long prefix = 0; // Text: its first four folded units
};

CellKey cellKey(QStringView text);
// The unit that texts compare by: the case-folded UTF-16 unit.
char16_t foldedUnit(char16_t unit);
// Like compareCells, when the keys decide; sets decided to false otherwise.
int compareKeys(const CellKey& a, const CellKey& b, bool& decided);
