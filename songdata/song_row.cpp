/*
 * Turns song records into rows of text cells and back. recordToRow writes numbers as decimal text,
 * level and BPM in three characters; rowToRecord reads them again and gives no record when a byte
 * field is out of range. A round trip can lose detail: the fraction of the BPM, the outer spaces
 * of artist, genre and location, and the mark, which comes from no record field.
 */
#include "songdata/song_row.h"

#include "songdata/parse_leading_number.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

QString decimal(std::uint8_t value)
{
    return QString::number(value);
}

} // namespace

// Pads first and cuts from the right after, so "7" becomes two spaces and 7, while a longer text
// keeps its last three characters.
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
    const double whole = std::floor(static_cast<double>(bpm));
    std::string text;
    // Below this bound the value surely fits a long long; converting one that does not fit is
    // undefined.
    if (std::fabs(whole) < 1e15) {
        text = std::to_string(static_cast<long long>(whole));
    } else {
        // Only the last three digits of such a number stay in the cell.
        const long long last = static_cast<long long>(std::fmod(std::fabs(whole), 1000.0));
        // Adding 1000 and dropping the first digit keeps leading zeros: 7 becomes 1007, then
        // "007".
        text = std::to_string(1000 + last).substr(1);
    }
    // Three spaces in front make sure that there are three characters to take, even for a single
    // digit.
    text = "   " + text;
    const std::size_t n = text.size();
    return {text[n - 3], text[n - 2], text[n - 1]};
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
    // Written as a negated range so that NaN, which fails every comparison, is refused too. 255.5
    // rounds to 256 and is refused; 254.5 rounds to 254 and passes.
    if (!(rounded >= 0 && rounded <= 255))
        return std::nullopt;
    return static_cast<std::uint8_t>(rounded);
}

SongRow recordToRow(const SongRecord& record)
{
    SongRow row;
    auto& c = row.cells;
    c[cell::Title] = record.title;
    c[cell::Artist] = trimSpaces(record.artist);
    c[cell::Genre] = trimSpaces(record.genre);
    c[cell::Location] = trimSpaces(record.location);
    c[cell::Level] = threeCharacterForm(decimal(record.level));
    c[cell::Rank] = decimal(record.rank);
    const auto bpm = bpmCell(record.bpm);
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
    record.bpm = static_cast<float>(parseLeadingNumber(c[cell::Bpm]));
    record.player = *player;
    record.midi = *midi;
    record.bmp = *bmp;
    record.location = c[cell::Location];
    return record;
}

void toggleMark(SongRow& row)
{
    row.cells[cell::Mark] = row.cells[cell::Mark] == markOff ? markOn : markOff;
}
