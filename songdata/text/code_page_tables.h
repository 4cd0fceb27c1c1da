#pragma once

#include <cstdint>

// Mapping tables of the double-byte code pages the program reads, generated
// by tools/make_code_page_tables.py into the *_tables.cpp sources. They are
// plain constant arrays, so using them costs nothing at start-up and no
// system converter is needed.
namespace codePage {

constexpr std::uint16_t noMapping = 0xFFFF;

// Trail bytes below 0x40 never complete a pair in these code pages, so each
// lead byte's row starts there.
constexpr int trailBase = 0x40;
constexpr int rowWidth = 0x100 - trailBase;

// Bytes to UTF-16. A byte with a meaning of its own is never a lead byte.
struct DecodingTable
{
    const std::uint16_t* single; // 256 units, noMapping where none
    const std::int16_t* leadRow; // 256 row numbers, -1 for no lead byte
    const std::uint16_t* rows;   // rowWidth units per lead byte

    bool isLead(unsigned char b) const { return leadRow[b] >= 0; }

    std::uint16_t pair(unsigned char lead, unsigned char trail) const
    {
        const int row = leadRow[lead];
        if (row < 0 || trail < trailBase)
            return noMapping;
        return rows[row * rowWidth + (trail - trailBase)];
    }
};

// UTF-16 units to bytes: one byte, or two as lead << 8 | trail.
struct EncodingTable
{
    const std::int16_t* pageIndex; // 256 page numbers, -1 for an empty page
    const std::uint16_t* pages;    // 256 entries per page

    std::uint16_t bytesOf(char16_t unit) const
    {
        const int page = pageIndex[unit >> 8];
        return page < 0 ? noMapping : pages[page * 256 + (unit & 0xFF)];
    }
};

extern const DecodingTable cp932Decoding;
extern const EncodingTable cp932Encoding;
// Korean (Unified Hangul Code) and Simplified Chinese (GBK, with the euro
// sign of Windows code page 936 at 0x80): decoding only.
extern const DecodingTable cp949Decoding;
extern const DecodingTable gbkDecoding;

} // namespace codePage
