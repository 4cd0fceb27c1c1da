#pragma once

#include "songdata/list/song_record.h"

#include <QString>
#include <array>
#include <optional>

// The eleven text cells of one list row, in display order.
namespace cell {
enum : int {
    Title = 0,
    Artist = 1,
    Genre = 2,
    Location = 3,
    Level = 4,
    Rank = 5,
    Bpm = 6,
    Bmp = 7,
    Midi = 8,
    Mark = 9,
    Player = 10,
    Count = 11
};

// The four cells that hold text read from the record (the rest are numbers
// and the mark, written by the program): they alone follow the display
// encoding, sort as grouped texts and are copied as their bytes.
constexpr int firstText = Title;
constexpr int lastText = Location;
constexpr bool isText(int column)
{
    return column >= firstText && column <= lastText;
}
} // namespace cell

inline const QString markOn = QStringLiteral("on");
inline const QString markOff = QStringLiteral("off");

struct SongRow
{
    std::array<QString, cell::Count> cells;

    bool isMarked() const { return cells[cell::Mark] == markOn; }
};

SongRow recordToRow(const SongRecord& record);
// Fails (no record) when a byte cell reads, rounded, below 0 or above 255.
std::optional<SongRecord> rowToRecord(const SongRow& row);
void toggleMark(SongRow& row);

// Cell formats shared with the compact song list.
QString threeCharacterForm(const QString& decimal);
std::array<char, 3> bpmCell(float bpm);
QString trimSpaces(const QString& text);
std::optional<std::uint8_t> toByte(double number);
