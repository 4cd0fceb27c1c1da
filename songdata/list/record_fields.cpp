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

// Most fields end in a long run of padding: look at it eight bytes at a time.
int trailingSpaces(const char* field, int width)
{
    int n = 0;
    std::uint64_t word;
    while (n + 8 <= width) {
        std::memcpy(&word, field + width - n - 8, 8);
        if (word != eightSpaces)
            break;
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

char* writeDecimal(unsigned value, char* out)
{
    char digits[3];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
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
        const unsigned level = byteAt(record, levelOffset);
        const int width = level >= 100 ? 3 : level >= 10 ? 2 : 1;
        return writeDecimal(level, std::fill_n(out, 3 - width, ' '));
    }
    case cell::Rank:
        return writeDecimal(byteAt(record, rankOffset), out);
    case cell::Bpm: {
        const std::array<char, 3> bpm = bpmCell(readBpm(record));
        return std::copy(bpm.begin(), bpm.end(), out);
    }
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
