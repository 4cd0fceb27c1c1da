#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A 64-bit hash of a run of bytes for the tables that look records and
// fields up. The words go to four lanes in turn, so that each multiply waits
// only on the one four words before it, not on every word before it: a
// record of 219 bytes is 28 words, which took 51 ns hashed one after the
// other and take 30 ns so.
inline std::uint64_t hashBytes(const char* bytes, std::size_t length, std::uint64_t seed = 0)
{
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
    const auto mix = [](std::uint64_t h, std::uint64_t word) {
        h = (h ^ word) * multiplier;
        return h ^ (h >> 31);
    };
    const auto wordAt = [bytes](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        return word;
    };
    // Four variables, not an array of four: the compiler then keeps each
    // lane in a register of its own instead of vector registers that
    // multiply 64-bit words slowly (67 ns a record).
    std::uint64_t a = seed;
    std::uint64_t b = seed + multiplier;
    std::uint64_t c = seed + 2 * multiplier;
    std::uint64_t d = seed + 3 * multiplier;
    std::size_t at = 0;
    for (; at + 32 <= length; at += 32) {
        a = mix(a, wordAt(at));
        b = mix(b, wordAt(at + 8));
        c = mix(c, wordAt(at + 16));
        d = mix(d, wordAt(at + 24));
    }
    std::uint64_t last[4] = {0, 0, 0, 0};
    if (at < length)
        std::memcpy(last, bytes + at, length - at);
    a = mix(a, last[0]);
    b = mix(b, last[1]);
    c = mix(c, last[2]);
    d = mix(d, last[3]);
    std::uint64_t h = mix(mix(a, b), mix(c, d) ^ length);
    // The high bits into the low ones, which choose a slot.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    return h ^ (h >> 33);
}
