#pragma once

#include <cstddef>
#include <string_view>

// The longest decimal number at the start of text: an optional sign, digits
// with at most one point among or before them, and an exponent when digits
// follow its "E". end is where it stops; without digits there is no number.
struct DecimalScan
{
    std::size_t end = 0;
    std::size_t digits = 0;
};

DecimalScan scanDecimal(std::string_view text);

// The value of a number that scanDecimal accepted whole, rounded to the
// nearest double whatever the locale. One too large for a double is an
// infinity of its sign, one too small a zero of its sign.
double decimalValue(std::string_view number);
