#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A run of 1-based display positions, first to last inclusive.
struct PositionRange
{
    std::size_t first = 0;
    std::size_t last = 0;
};

// Reads a --mark list as it comes, a piece at a time, in time linear in its
// length and without keeping it: each item is handed to take as soon as it
// ends. An item is a position ("5", a whole decimal number from 1) or a range
// ("1-1000", first not after last), with blanks allowed around its numbers.
// In an argument commas separate the items; in a file or on standard input
// commas, blanks and line breaks do. A list of no item, or of one blank item,
// has no positions; any other item, a NUL byte in it included, makes the
// list bad.
class PositionListReader
{
public:
    enum class Separators { Commas, CommasAndBlanks };
    using Take = std::function<void(PositionRange)>;

    PositionListReader(Separators separators, Take take);

    // The text of an argument.
    void read(QStringView text);
    // Bytes of a file, each one character (ISO 8859-1).
    void read(QByteArrayView bytes);
    // Ends the list; false when it is bad.
    bool finish();

    bool isBad() const { return m_bad; }
    // The first bad item, cut after 41 characters; empty for an empty item.
    const QString& badItem() const { return m_badItem; }

private:
    enum class State { Leading, First, AfterFirst, AfterDash, Second, AfterSecond, Wrong };

    template <typename Unit> void readUnits(const Unit* units, std::size_t count);
    void unit(char16_t u);
    void endItem();
    bool digit(char16_t u, std::uint64_t& value);

    const Separators m_separators;
    const Take m_take;
    State m_state = State::Leading;
    bool m_open;               // an item has begun and not yet ended
    bool m_blankFirst = false; // the first item was blank
    std::size_t m_items = 0;   // ended so far
    std::uint64_t m_first = 0;
    std::uint64_t m_second = 0;
    static constexpr int keptLength = 41;
    char16_t m_item[keptLength]; // the current item's first characters
    int m_itemLength = 0;
    QString m_badItem;
    bool m_bad = false;
};

// The ranges of a list in its order, for an argument or (CommasAndBlanks) the
// text of a file; nothing when the list is bad.
std::optional<std::vector<PositionRange>> parsePositionList(
    QStringView text,
    PositionListReader::Separators separators = PositionListReader::Separators::Commas);
