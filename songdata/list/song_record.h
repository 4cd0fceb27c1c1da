/*
 * Describes one song twice: as separate fields for the program to work on, and as offsets and
 * widths within a packed block. The conversions declared here pass between the two; decoding takes
 * a bare pointer, so the caller must supply enough bytes.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// One song as stored in a database or a jukebox list: 219 packed bytes.
struct SongRecord
{
    QString title;
    QString genre;
    QString artist;
    std::uint8_t level = 0;
    std::uint8_t rank = 0;
    float bpm = 0.0f;
    std::uint8_t player = 0;
    std::uint8_t midi = 0;
    std::uint8_t bmp = 0;
    QString location;
};

bool operator==(const SongRecord& a, const SongRecord& b);
inline bool operator!=(const SongRecord& a, const SongRecord& b)
{
    return !(a == b);
}

namespace recordLayout {
// Each field starts where the one before it ends, so changing a width moves everything after it:
// 119 + 100 gives 219.
constexpr int size = 219;
constexpr int titleOffset = 0, titleWidth = 50;
constexpr int genreOffset = 50, genreWidth = 30;
constexpr int artistOffset = 80, artistWidth = 30;
constexpr int levelOffset = 110;
constexpr int rankOffset = 111;
constexpr int bpmOffset = 112;
constexpr int playerOffset = 116;
constexpr int midiOffset = 117;
constexpr int bmpOffset = 118;
constexpr int locationOffset = 119, locationWidth = 100;
} // namespace recordLayout

using RecordBytes = std::array<char, recordLayout::size>;

SongRecord decodeRecord(const char* bytes);
RecordBytes encodeRecord(const SongRecord& record);

float readBpm(const char* bytes);
void writeBpm(float bpm, char* bytes);
