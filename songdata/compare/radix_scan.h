#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A hexadecimal ("&H") or octal ("&O") number at the start of text, either
// case: the prefix and the longest run of its digits after it. Such numbers
// are never negative, however many digits they have.
struct RadixScan
{
    bool prefixed = false;   // text begins with one of the two prefixes
    std::size_t end = 0;     // where the digits stop
    std::size_t digits = 0;  // how many digits follow the prefix
    double value = 0;        // every digit, taken one by one into a double
    std::uint64_t whole = 0; // the exact value, when it fits
    bool fitsWhole = true;   // false when the digits overflow 64 bits
};

RadixScan scanRadix(std::string_view text);
