/*
 * Parses a position list one character at a time, so the text may arrive in pieces cut anywhere,
 * even inside a number. Both read() overloads feed unit(), which steps a small state machine and,
 * at a separator, has endItem() check the item and hand its range to take. The last item may have
 * no separator after it, so finish() must be called to end it and to learn whether the list is
 * good. Text after a bad item is skipped, but ranges before it have already gone to take.
 */
#include "app/position_list.h"

#include <QChar>
#include <utility>

namespace {

bool isAsciiBlank(char16_t u)
{
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r';
}

} // namespace

PositionListReader::PositionListReader(Separators separators, Take take)
    : m_separators(separators), m_take(std::move(take)),
      m_open(separators == Separators::Commas) // an argument's first item begins at once
{}

void PositionListReader::read(QStringView text)
{
    readUnits(text.utf16(), std::size_t(text.size()));
}

void PositionListReader::read(QByteArrayView bytes)
{
    // Unsigned, so that a byte such as 0xE9 widens to U+00E9; a signed char would become U+FFE9.
    readUnits(reinterpret_cast<const unsigned char*>(bytes.data()), std::size_t(bytes.size()));
}

template <typename Unit> void PositionListReader::readUnits(const Unit* units, std::size_t count)
{
    for (std::size_t i = 0; i < count && !m_bad; ++i)
        unit(char16_t(units[i]));
}

bool PositionListReader::finish()
{
    if (!m_bad && m_open)
        endItem();
    return !m_bad;
}

bool PositionListReader::digit(char16_t u, std::uint64_t& value)
{
    const unsigned d = unsigned(u - u'0');
    // Asks before multiplying whether value * 10 + d still fits: 1844674407370955161 takes a 5
    // (exactly UINT64_MAX) but not a 6. Otherwise a huge number could wrap round to a small, valid
    // position.
    if (value > (UINT64_MAX - d) / 10)
        return false;
    value = value * 10 + d;
    return true;
}

void PositionListReader::unit(char16_t u)
{
    const bool separator =
        u == u',' || (m_separators == Separators::CommasAndBlanks && isAsciiBlank(u));
    if (separator) {
        if (m_open)
            endItem();
        // After a comma in an argument the next item is open at once, so "5,,7" holds an empty
        // item and is bad; in a file an item opens with its first character, so a run of
        // separators counts as one.
        m_open = m_separators == Separators::Commas;
        return;
    }
    m_open = true;
    if (m_itemLength < keptLength)
        m_item[m_itemLength++] = u;
    const bool isDigit = u >= u'0' && u <= u'9';
    const bool blank = QChar::isSpace(u);
    switch (m_state) {
    case State::Leading:
        m_state = blank ? State::Leading : isDigit ? State::First : State::Wrong;
        if (isDigit && !digit(u, m_first))
            m_state = State::Wrong;
        break;
    case State::First:
        if (isDigit)
            m_state = digit(u, m_first) ? State::First : State::Wrong;
        else
            m_state = blank ? State::AfterFirst : u == u'-' ? State::AfterDash : State::Wrong;
        break;
    case State::AfterFirst:
        m_state = blank ? State::AfterFirst : u == u'-' ? State::AfterDash : State::Wrong;
        break;
    case State::AfterDash:
        m_state = blank ? State::AfterDash : isDigit ? State::Second : State::Wrong;
        if (isDigit && !digit(u, m_second))
            m_state = State::Wrong;
        break;
    case State::Second:
        if (isDigit)
            m_state = digit(u, m_second) ? State::Second : State::Wrong;
        else
            m_state = blank ? State::AfterSecond : State::Wrong;
        break;
    case State::AfterSecond:
        m_state = blank ? State::AfterSecond : State::Wrong;
        break;
    case State::Wrong:
        break;
    }
}

void PositionListReader::endItem()
{
    const State state = std::exchange(m_state, State::Leading);
    const std::uint64_t first = std::exchange(m_first, 0);
    const std::uint64_t second = std::exchange(m_second, 0);
    const QStringView item(m_item, std::exchange(m_itemLength, 0));
    const std::size_t index = m_items++;
    m_open = false;
    // One blank item alone is an empty list; beside any other it is bad.
    const bool blank = state == State::Leading;
    const auto bad = [&](QStringView text) {
        m_bad = true;
        m_badItem = text.toString();
    };
    // A blank first item was let pass in case it stood alone; now a second item has ended, so the
    // list is bad.
    if (m_blankFirst)
        return bad({});
    if (blank) {
        if (index == 0)
            m_blankFirst = true;
        else
            bad(item);
        return;
    }
    const bool single = state == State::First || state == State::AfterFirst;
    const bool range = state == State::Second || state == State::AfterSecond;
    // Lets "7" through as 7 to 7 and "3-9" as 3 to 9; "3-", "0" and "9-3" are bad.
    if (!(single || range) || first == 0 || (range && (second == 0 || second < first)))
        return bad(item);
    m_take({std::size_t(first), std::size_t(range ? second : first)});
}

std::optional<std::vector<PositionRange>>
parsePositionList(QStringView text, PositionListReader::Separators separators)
{
    std::vector<PositionRange> ranges;
    PositionListReader reader(separators, [&](PositionRange r) { ranges.push_back(r); });
    reader.read(text);
    if (!reader.finish())
        return std::nullopt;
    return ranges;
}
