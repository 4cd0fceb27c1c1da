#pragma once

#include <QStringView>
#include <cstdint>

// A cell's place in the order of compareCells, in two machine words: a
// number's value, or the first eight case-folded units of a text. Sorting a
// million rows compares these by value and looks at the cells themselves
// only when two keys are equal.
struct SortKey
{
    std::uint64_t high = 0; // a number, biased to sort unsigned; or units 0 … 3
    std::uint64_t low = 0;  // units 4 … 7 of a text
    std::uint8_t isText = 0;
    std::uint8_t exact = 0; // the key holds the whole value or folded text
};

constexpr int sortKeyUnits = 8;

// folded, when given room for every unit of text, receives the case-folded
// units of a text cell.
SortKey sortKey(QStringView text, char16_t* folded = nullptr);

// The key sortKey gives a text cell of n code page 932 bytes and
// trailingSpaces spaces after them, folded straight from the bytes: the
// folded units of the bytes in folded (room for n), their number in decoded,
// and in length that number with the spaces, whose units are not written (a
// title's cell ends in dozens of them, and writing them was a third of
// keying it). False, with nothing written, for bytes that may read as a
// whole number (spaces, '-' and digits alone): those are decoded and keyed
// by sortKey.
bool textSortKeyOfCp932(const char* bytes, int n, int trailingSpaces, char16_t* folded,
                        int& decoded, int& length, SortKey& key);

// The order of two cells as far as their keys tell it: 0 when the keys are
// equal, which says nothing about the exact texts. Key is a SortKey or
// anything that holds its isText, high and low, as the sort's items do, so
// that the sort runs the very comparison that the tests and the fuzzer check.
template <typename Key> constexpr int compareSortKeys(const Key& a, const Key& b)
{
    if (a.isText != b.isText)
        return a.isText ? 1 : -1;
    if (a.high != b.high)
        return a.high < b.high ? -1 : 1;
    if (a.low != b.low)
        return a.low < b.low ? -1 : 1;
    return 0;
}
