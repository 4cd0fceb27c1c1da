#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A 64-bit hash of a run of bytes for the tables that look records and
// fields up. The words go to four lanes in turn, so that each multiply waits
// only on the one four words before it, not on every word before it: a
// record of 219 bytes is 28 words, and hashing them one after the other
// spent most of a look-up's work waiting on its own multiplies.
inline std::uint64_t hashBytes(const char* bytes, std::size_t length, std::uint64_t seed = 0)
{
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
    const auto mix = [](std::uint64_t h, std::uint64_t word) {
        h = (h ^ word) * multiplier;
        return h ^ (h >> 31);
    };
    std::uint64_t lanes[4] = {seed, seed + multiplier, seed + 2 * multiplier,
                              seed + 3 * multiplier};
    std::size_t at = 0;
    for (; at + 32 <= length; at += 32) {
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at + 8 * lane, 8);
            lanes[lane] = mix(lanes[lane], word);
        }
    }
    int lane = 0;
    for (; at + 8 <= length; at += 8, ++lane) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        lanes[lane] = mix(lanes[lane], word);
    }
    if (at < length) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + at, length - at);
        lanes[lane] = mix(lanes[lane], word);
    }
    std::uint64_t h = mix(mix(lanes[0], lanes[1]), mix(lanes[2], lanes[3]) ^ length);
    // The high bits into the low ones, which choose a slot.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    return h ^ (h >> 33);
}
