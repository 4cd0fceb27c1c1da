/*
 * Converts a song between its fixed-layout bytes and a SongRecord, in both directions, and
 * compares two records. Text fields pass through code page 932, single-byte numbers are copied as
 * they are, and the tempo travels as the bit pattern of a float. Reading and writing share the
 * offsets and widths of recordLayout, so a layout change reaches both.
 */
#include "songdata/list/song_record.h"

#include "songdata/text/cp932.h"

#include <cstring>

using namespace recordLayout;

namespace {

QString decodeField(const char* bytes, int offset, int width)
{
    return cp932::decode(QByteArrayView(bytes + offset, width));
}

std::uint8_t byteAt(const char* bytes, int offset)
{
    // Where char is signed, a stored 0xFF reads as -1; the cast brings it back to 255.
    return static_cast<std::uint8_t>(bytes[offset]);
}

} // namespace

// The tempo is compared by its bits, so a NaN equals the same NaN, while 0.0 and -0.0 differ.
bool operator==(const SongRecord& a, const SongRecord& b)
{
    return a.title == b.title && a.genre == b.genre && a.artist == b.artist && a.level == b.level &&
           a.rank == b.rank && std::memcmp(&a.bpm, &b.bpm, sizeof a.bpm) == 0 &&
           a.player == b.player && a.midi == b.midi && a.bmp == b.bmp && a.location == b.location;
}

float readBpm(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes + bpmOffset);
    // Built low byte first, whatever the machine's byte order or the field's alignment: 00 00 F0
    // 42 gives 0x42F00000, which is 120.0.
    const std::uint32_t bits = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                               std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void writeBpm(float bpm, char* bytes)
{
    std::uint32_t bits;
    std::memcpy(&bits, &bpm, sizeof bits);
    // Mirrors readBpm, low byte first, so any bit pattern survives being written and read again.
    for (int i = 0; i < 4; ++i)
        bytes[bpmOffset + i] = static_cast<char>(bits >> (8 * i) & 0xFF);
}

SongRecord decodeRecord(const char* bytes)
{
    SongRecord record;
    record.title = decodeField(bytes, titleOffset, titleWidth);
    record.genre = decodeField(bytes, genreOffset, genreWidth);
    record.artist = decodeField(bytes, artistOffset, artistWidth);
    record.level = byteAt(bytes, levelOffset);
    record.rank = byteAt(bytes, rankOffset);
    record.bpm = readBpm(bytes);
    record.player = byteAt(bytes, playerOffset);
    record.midi = byteAt(bytes, midiOffset);
    record.bmp = byteAt(bytes, bmpOffset);
    record.location = decodeField(bytes, locationOffset, locationWidth);
    return record;
}

RecordBytes encodeRecord(const SongRecord& record)
{
    RecordBytes bytes;
    char* b = bytes.data();
    cp932::encodeField(record.title, b + titleOffset, titleWidth);
    cp932::encodeField(record.genre, b + genreOffset, genreWidth);
    cp932::encodeField(record.artist, b + artistOffset, artistWidth);
    b[levelOffset] = static_cast<char>(record.level);
    b[rankOffset] = static_cast<char>(record.rank);
    writeBpm(record.bpm, b);
    b[playerOffset] = static_cast<char>(record.player);
    b[midiOffset] = static_cast<char>(record.midi);
    b[bmpOffset] = static_cast<char>(record.bmp);
    cp932::encodeField(record.location, b + locationOffset, locationWidth);
    return bytes;
}
