#include "songdata/text/field_text.h"

#include "songdata/text/cp932.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// The UTF-8 bytes of one decoded unit, packed with their count in the top
// byte; 0 for a byte pair that is no character.
std::uint32_t packedUtf8(char16_t unit)
{
    if (cp932::isEscape(unit) || (unit >= 0xD800 && unit < 0xE000))
        unit = 0xFFFD; // no lone surrogate reaches UTF-8
    if (unit < 0x80)
        return 1u << 24 | unit;
    if (unit < 0x800)
        return 2u << 24 | std::uint32_t(0xC0 | unit >> 6) |
               std::uint32_t(0x80 | (unit & 0x3F)) << 8;
    return 3u << 24 | std::uint32_t(0xE0 | unit >> 12) |
           std::uint32_t(0x80 | (unit >> 6 & 0x3F)) << 8 |
           std::uint32_t(0x80 | (unit & 0x3F)) << 16;
}

// Code page 932 straight to UTF-8, built once from the converter so that it
// holds whatever mapping the converter has.
struct Utf8Table
{
    std::array<std::uint32_t, 256> single{};
    std::array<std::uint32_t, 65536> pair{}; // lead << 8 | trail
    bool asciiIsAscii = true;

    Utf8Table()
    {
        for (int b = 0; b < 256; ++b) {
            const unsigned char byte = static_cast<unsigned char>(b);
            char16_t unit = 0;
            cp932::decode(&byte, 1, &unit);
            single[std::size_t(b)] = packedUtf8(unit);
            asciiIsAscii = asciiIsAscii && (b >= 0x80 || unit == b);
        }
        for (int lead = 0x80; lead < 256; ++lead) {
            for (int trail = 0; trail < 256; ++trail) {
                const unsigned char bytes[2] = {static_cast<unsigned char>(lead),
                                                static_cast<unsigned char>(trail)};
                char16_t units[2];
                if (cp932::decode(bytes, 2, units) == 1)
                    pair[std::size_t(lead << 8 | trail)] = packedUtf8(units[0]);
            }
        }
    }
};

const Utf8Table& utf8Table()
{
    static const std::unique_ptr<const Utf8Table> table = std::make_unique<const Utf8Table>();
    return *table;
}

char* put(std::uint32_t packed, char* out)
{
    const std::uint32_t length = packed >> 24;
    const char bytes[3] = {char(packed & 0xFF), char(packed >> 8 & 0xFF),
                           char(packed >> 16 & 0xFF)};
    std::memcpy(out, bytes, 3); // out has room for three bytes per input byte
    return out + length;
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit < 0xDC00;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit < 0xE000;
}

// UTF-16 units to UTF-8, a surrogate pair as the one character it stands
// for; an escape or an unpaired surrogate becomes U+FFFD.
char* unitsUtf8(const char16_t* units, std::size_t n, char* out)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (isHighSurrogate(units[i]) && i + 1 < n && isLowSurrogate(units[i + 1])) {
            const char32_t c =
                0x10000 + (char32_t(units[i] - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            *out++ = char(0xF0 | c >> 18);
            *out++ = char(0x80 | (c >> 12 & 0x3F));
            *out++ = char(0x80 | (c >> 6 & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
            ++i;
            continue;
        }
        out = put(packedUtf8(units[i]), out);
    }
    return out;
}

bool allAscii(const char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return (word & 0x8080808080808080ULL) == 0;
}

// Code page 932 straight to UTF-8 through the table.
char* cp932Utf8(const char* bytes, int n, char* out)
{
    const Utf8Table& table = utf8Table();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    int i = 0;
    while (i < n) {
        if (table.asciiIsAscii && i + 8 <= n && allAscii(bytes + i)) {
            std::memcpy(out, bytes + i, 8);
            out += 8;
            i += 8;
            continue;
        }
        if (b[i] >= 0x80 && i + 1 < n) {
            const std::uint32_t pair = table.pair[std::size_t(b[i] << 8 | b[i + 1])];
            if (pair != 0) {
                out = put(pair, out);
                i += 2;
                continue;
            }
        }
        out = put(table.single[b[i]], out);
        ++i;
    }
    return out;
}

} // namespace

int decodeField(const char* bytes, int n, char16_t* out, DisplayEncoding shown)
{
    if (isCodePage932Only(shown))
        return int(
            cp932::decode(reinterpret_cast<const unsigned char*>(bytes), std::size_t(n), out));
    return int(decodeForDisplay(bytes, std::size_t(n), out, shown));
}

char* fieldUtf8(const char* bytes, int n, char* out, DisplayEncoding shown)
{
    if (isCodePage932Only(shown) || shownAsCp932(bytes, std::size_t(n), shown))
        return cp932Utf8(bytes, n, out);
    // Fields are at most 100 bytes; whatever the encoding, a byte gives at
    // most one unit.
    char16_t units[128];
    const std::size_t count = decodeForDisplay(bytes, std::size_t(n), units, shown);
    return unitsUtf8(units, count, out);
}
