/*
 * Turns a stored record into the text cells of a list row and builds a record back from such
 * cells. The way back is narrower: numbers are parsed from their text, one byte value out of range
 * refuses the whole row, and the mark is dropped because a record has no field for it.
 */
#include "songdata/list/song_row.h"

#include "songdata/compare/parse_leading_number.h"

#include <cmath>
#include <cstdint>

namespace {

QString decimal(std::uint8_t value)
{
    return QString::number(value);
}

} // namespace

QString threeCharacterForm(const QString& decimal)
{
    return (QStringLiteral("   ") + decimal).right(3);
}

std::array<char, 3> bpmCell(float bpm)
{
    // Not a number and the infinities have no integer part; their cells say
    // what they are and read back as 0.
    if (std::isnan(bpm))
        return {'N', 'a', 'N'};
    if (std::isinf(bpm))
        return {'I', 'n', 'f'};
    // Rounds towards minus infinity, so -0.5 shows as -1.
    const double whole = std::floor(static_cast<double>(bpm));
    // The last three characters of the decimal text, without building it:
    // a number of four or more digits keeps only its last three, and from
    // -99 down the sign is among the characters cut off.
    std::array<char, 3> out{' ', ' ', ' '};
    // Kept in floating point because a value this large may not fit a long long; leading zeros are
    // written and the sign is left out.
    if (std::fabs(whole) >= 1e15) {
        auto last = static_cast<long long>(std::fmod(std::fabs(whole), 1000.0));
        for (int i = 2; i >= 0; --i, last /= 10)
            out[std::size_t(i)] = char('0' + last % 10);
        return out;
    }
    const auto value = static_cast<long long>(whole);
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    int i = 2;
    // Runs at least once so that 0 still gets a digit. 1234 stops after 234, with magnitude left
    // at 1.
    do {
        out[std::size_t(i--)] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 && i >= 0);
    // -42 leaves i at 0 and gets its sign there; -123 has used all three places.
    if (value < 0 && magnitude == 0 && i >= 0)
        out[std::size_t(i)] = '-';
    return out;
}

QString trimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

std::optional<std::uint8_t> toByte(double number)
{
    const double rounded = std::nearbyint(number); // halves go to the even neighbour
    // The negated test also refuses NaN, which fails both comparisons. 255.5 has already become
    // 256 and is refused, while 254.5 became 254 and passes.
    if (!(rounded >= 0 && rounded <= 255))
        return std::nullopt;
    return static_cast<std::uint8_t>(rounded);
}

SongRow recordToRow(const SongRecord& record)
{
    SongRow row;
    auto& c = row.cells;
    // The title keeps its outer spaces, unlike the other three texts.
    c[cell::Title] = record.title;
    c[cell::Artist] = trimSpaces(record.artist);
    c[cell::Genre] = trimSpaces(record.genre);
    c[cell::Location] = trimSpaces(record.location);
    c[cell::Level] = threeCharacterForm(decimal(record.level));
    c[cell::Rank] = decimal(record.rank);
    const auto bpm = bpmCell(record.bpm);
    // The array has no terminating NUL, so the length must be given.
    c[cell::Bpm] = QString::fromLatin1(bpm.data(), 3);
    c[cell::Bmp] = decimal(record.bmp);
    c[cell::Midi] = decimal(record.midi);
    c[cell::Mark] = markOff;
    c[cell::Player] = decimal(record.player);
    return row;
}

std::optional<SongRecord> rowToRecord(const SongRow& row)
{
    const auto& c = row.cells;
    const auto level = toByte(parseLeadingNumber(c[cell::Level]));
    const auto rank = toByte(parseLeadingNumber(c[cell::Rank]));
    const auto player = toByte(parseLeadingNumber(c[cell::Player]));
    const auto midi = toByte(parseLeadingNumber(c[cell::Midi]));
    const auto bmp = toByte(parseLeadingNumber(c[cell::Bmp]));
    if (!level || !rank || !player || !midi || !bmp)
        return std::nullopt;
    SongRecord record;
    record.title = c[cell::Title];
    record.genre = c[cell::Genre];
    record.artist = c[cell::Artist];
    record.level = *level;
    record.rank = *rank;
    // Not range-checked like the bytes. The cell made from 150.5 holds 150, so the fraction cannot
    // come back.
    record.bpm = static_cast<float>(parseLeadingNumber(c[cell::Bpm]));
    record.player = *player;
    record.midi = *midi;
    record.bmp = *bmp;
    record.location = c[cell::Location];
    return record;
}

void toggleMark(SongRow& row)
{
    // A cell holding neither text becomes off.
    row.cells[cell::Mark] = row.cells[cell::Mark] == markOff ? markOn : markOff;
}
