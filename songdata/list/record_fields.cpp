#include "songdata/list/record_fields.h"

#include "songdata/list/song_record.h"
#include "songdata/list/song_row.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace recordLayout;

namespace {

// A space unit only ever comes from a 0x20 byte, and 0x20 is never part of
// a double-byte character, so trimming bytes trims the decoded text.
constexpr std::uint64_t eightSpaces = 0x2020202020202020ull;

// Most fields end in a long run of padding: look at it eight bytes at a
// time, and count the spaces that end the first word that is not all
// spaces from its highest byte that differs (the last in memory, where
// the machine stores words low byte first).
int trailingSpaces(const char* field, int width)
{
    int n = 0;
    std::uint64_t word;
    while (n + 8 <= width) {
        std::memcpy(&word, field + width - n - 8, 8);
        if (word != eightSpaces) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            return n + __builtin_clzll(word ^ eightSpaces) / 8;
#else
            break;
#endif
        }
        n += 8;
    }
    while (n < width && field[width - 1 - n] == ' ')
        ++n;
    return n;
}

RecordField trimmed(const char* field, int width)
{
    int begin = 0;
    while (begin < width && field[begin] == ' ')
        ++begin;
    const int length = width - begin - trailingSpaces(field + begin, width - begin);
    return {field + begin, length, begin, 0};
}

// The decimal text of every byte value, right-aligned in three characters
// and left-aligned, so that a cell is a copy instead of divisions.
struct ByteDecimals
{
    char right[256][3];
    char left[256][3];
    std::uint8_t digits[256];
    constexpr ByteDecimals() : right(), left(), digits()
    {
        for (unsigned value = 0; value < 256; ++value) {
            const int n = value >= 100 ? 3 : value >= 10 ? 2 : 1;
            digits[value] = std::uint8_t(n);
            unsigned rest = value;
            for (int i = 2; i >= 0; --i) {
                right[value][i] = 3 - i <= n ? char('0' + rest % 10) : ' ';
                left[value][i] = ' ';
                rest /= 10;
            }
            for (int i = 0; i < n; ++i)
                left[value][i] = right[value][3 - n + i];
        }
    }
};
constexpr ByteDecimals byteDecimals;

// Writes three bytes, of which the cell is the first digits[value].
char* writeDecimal(unsigned value, char* out)
{
    std::memcpy(out, byteDecimals.left[value], 3);
    return out + byteDecimals.digits[value];
}

// The cell bpmCell gives, without its general steps for the tempos most
// charts have (a whole part of 0 to 255).
char* writeBpmCell(float bpm, char* out)
{
    if (bpm >= 0.0f && bpm < 256.0f) {
        std::memcpy(out, byteDecimals.right[unsigned(bpm)], 3);
        return out + 3;
    }
    const std::array<char, 3> cell = bpmCell(bpm);
    return std::copy(cell.begin(), cell.end(), out);
}

unsigned byteAt(const char* record, int offset)
{
    return static_cast<unsigned char>(record[offset]);
}

} // namespace

RecordField recordField(const char* record, int column)
{
    switch (column) {
    case cell::Title: {
        const int trail = trailingSpaces(record + titleOffset, titleWidth);
        return {record + titleOffset, titleWidth - trail, 0, trail};
    }
    case cell::Artist:
        return trimmed(record + artistOffset, artistWidth);
    case cell::Genre:
        return trimmed(record + genreOffset, genreWidth);
    default:
        return trimmed(record + locationOffset, locationWidth);
    }
}

char* recordNumberCell(const char* record, int column, char* out)
{
    switch (column) {
    case cell::Level: {
        // Three characters, the number at their right.
        std::memcpy(out, byteDecimals.right[byteAt(record, levelOffset)], 3);
        return out + 3;
    }
    case cell::Rank:
        return writeDecimal(byteAt(record, rankOffset), out);
    case cell::Bpm:
        return writeBpmCell(readBpm(record), out);
    case cell::Bmp:
        return writeDecimal(byteAt(record, bmpOffset), out);
    case cell::Midi:
        return writeDecimal(byteAt(record, midiOffset), out);
    case cell::Mark:
        return std::copy_n("off", 3, out);
    default:
        return writeDecimal(byteAt(record, playerOffset), out);
    }
}
