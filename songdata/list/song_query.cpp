#include "songdata/list/song_query.h"

#include "songdata/list/song_row.h"
#include "songdata/text/search_fold.h"

#include <QtAlgorithms>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

namespace {

constexpr int searchedFields[] = {cell::Title, cell::Artist, cell::Genre, cell::Location};
constexpr int fieldCount = 4;

// Whether the field's text is folded straight from its bytes, as code page
// 932, where it is shown so.
bool foldsAsCp932(QByteArrayView bytes, DisplayEncoding shown)
{
    return isCodePage932Only(shown) || shownAsCp932(bytes.data(), std::size_t(bytes.size()), shown);
}

// The field as shown, folded: straight from its bytes where it shows as code
// page 932, from its shown text otherwise.
std::size_t foldedField(QByteArrayView bytes, DisplayEncoding shown, char16_t* out)
{
    const auto n = std::size_t(bytes.size());
    if (foldsAsCp932(bytes, shown))
        return searchFold::foldCp932(reinterpret_cast<const unsigned char*>(bytes.data()), n, out);
    char16_t units[SongList::maxCellLength];
    return searchFold::fold(units, decodeForDisplay(bytes.data(), n, units, shown), out);
}

unsigned char smallLetter(unsigned char b)
{
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + 0x20) : b;
}

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t highs = 0x8080808080808080ull;

// The high bit of each byte of v that is zero, and maybe of a byte of one
// above a zero byte.
std::uint64_t zeroBytes(std::uint64_t v)
{
    return (v - ones) & ~v & highs;
}

// Whether bytes of ASCII alone, folded (their capitals made small), hold
// the folded text; none when a byte is not ASCII. Most titles and artists
// are ASCII: they are searched as they are, eight bytes at a time, without
// folding them first.
std::optional<bool> foundInAscii(QByteArrayView bytes, std::u16string_view text)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto n = std::size_t(bytes.size());
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, b + i, 8);
        if ((word & highs) != 0)
            return std::nullopt;
    }
    for (; i < n; ++i) {
        if (b[i] >= 0x80)
            return std::nullopt;
    }
    if (text.empty() || text.size() > n)
        return text.empty();
    const char16_t first = text[0];
    if (first >= 0x80)
        return false;
    // A place the text may start: its first unit there, or that capital.
    const auto small = static_cast<unsigned char>(first);
    const unsigned char capital =
        small >= 'a' && small <= 'z' ? static_cast<unsigned char>(small - 0x20) : small;
    const auto startsAt = [&](std::size_t at) {
        std::size_t k = 0;
        while (k < text.size() && smallLetter(b[at + k]) == text[k])
            ++k;
        return k == text.size();
    };
    const std::size_t places = n - text.size() + 1;
    std::size_t at = 0;
    for (; at + 8 <= places; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, b + at, 8);
        for (std::uint64_t hits =
                 zeroBytes(word ^ (ones * small)) | zeroBytes(word ^ (ones * capital));
             hits != 0; hits &= hits - 1) {
            if (startsAt(at + std::size_t(qCountTrailingZeroBits(hits)) / 8))
                return true;
        }
    }
    for (; at < places; ++at) {
        if (startsAt(at))
            return true;
    }
    return false;
}

// The four fields, each folded the first time a word looks into it.
class FoldedFields
{
public:
    FoldedFields(const SongList& list, SongList::Stored row, DisplayEncoding shown)
        : m_list(list), m_row(row),
          m_shown(list.textShownAsCp932(row, shown) ? codePage932Only : shown)
    {}

    bool holds(const query::Term& term)
    {
        if (term.field != query::Field::Any)
            return fieldHolds(query::columnOf(term.field), term.text);
        for (int f = 0; f < fieldCount; ++f) {
            if (fieldHolds(f, term.text))
                return true;
        }
        return false;
    }

private:
    // A field not folded yet whose bytes are ASCII alone, folded as code
    // page 932, is searched as it is and stays unfolded.
    bool fieldHolds(int index, std::u16string_view text)
    {
        if (m_length[index] < 0) {
            const QByteArrayView bytes = m_list.fieldBytes(m_row, searchedFields[index]);
            if (m_asciiAsItIs && foldsAsCp932(bytes, m_shown)) {
                if (const std::optional<bool> found = foundInAscii(bytes, text))
                    return *found;
            }
            m_length[index] = int(foldedField(bytes, m_shown, m_units[index]));
        }
        return std::u16string_view(m_units[index], std::size_t(m_length[index])).find(text) !=
               std::u16string_view::npos;
    }

    const SongList& m_list;
    SongList::Stored m_row;
    DisplayEncoding m_shown;
    bool m_asciiAsItIs = searchFold::asciiFoldsSmall();
    int m_length[fieldCount] = {-1, -1, -1, -1};
    char16_t m_units[fieldCount][SongList::maxCellLength];
};

// Whether a byte screen's answer holds for a row whose text is not all shown
// as code page 932: it reads bytes as code page 932, and holds where every
// searched field is.
bool screenHolds(const SongList& list, SongList::Stored row, DisplayEncoding shown)
{
    for (const int column : searchedFields) {
        const QByteArrayView bytes = list.fieldBytes(row, column);
        if (!shownAsCp932(bytes.data(), std::size_t(bytes.size()), shown))
            return false;
    }
    return true;
}

// Every row that later matches also matches earlier.
bool implies(const query::Term& later, const query::Term& earlier)
{
    if (later.excluded != earlier.excluded)
        return false;
    const bool laterNumber = query::isNumberField(later.field);
    if (laterNumber || query::isNumberField(earlier.field)) {
        if (later.field != earlier.field)
            return false;
        return later.excluded ? earlier.range.within(later.range)
                              : later.range.within(earlier.range);
    }
    const auto within = [](query::Field inner, query::Field outer) {
        return inner == outer || outer == query::Field::Any;
    };
    if (later.excluded)
        return within(earlier.field, later.field) &&
               earlier.text.find(later.text) != std::u16string::npos;
    return within(later.field, earlier.field) &&
           later.text.find(earlier.text) != std::u16string::npos;
}

} // namespace

SongQuery::SongQuery(QStringView text)
{
    query::Parsed parsed = query::parse(text);
    m_terms = std::move(parsed.terms);
    m_problems = std::move(parsed.problems);
    std::vector<std::u16string> required;
    // A term given again asks nothing more of a row; looked for each time, a
    // pasted text of one word many times over checked every row against
    // each copy, and the window stood still for a minute.
    std::set<std::tuple<query::Field, bool, std::u16string, std::int64_t, std::int64_t>> seen;
    for (const query::Term& term : m_terms) {
        if (!seen.emplace(term.field, term.excluded, term.text, term.range.low, term.range.high)
                 .second)
            continue;
        if (query::isNumberField(term.field)) {
            m_numberTerms.push_back(term);
            continue;
        }
        m_textTerms.push_back(term);
        if (term.excluded) {
            m_absent.emplace_back(std::vector<std::u16string>{term.text});
        } else {
            required.push_back(term.text);
            if (term.field == query::Field::Any)
                m_words.push_back(term.text);
        }
    }
    // Excluded terms last: a row is then ruled out by the cheaper looks first.
    std::stable_partition(m_textTerms.begin(), m_textTerms.end(),
                          [](const query::Term& t) { return !t.excluded; });
    m_screen = ByteScreen(required);
    m_screenTells = m_textTerms.size() == 1 && !m_textTerms.front().excluded &&
                    m_textTerms.front().field == query::Field::Any && m_screen.tellsCertainly();
    if (m_textTerms.size() == 1 && !m_textTerms.front().excluded &&
        m_textTerms.front().field == query::Field::Any && m_textTerms.front().text.size() > 1)
        m_asciiWord = AsciiWord(m_textTerms.front().text);
}

bool SongQuery::numbersHold(const SongList& list, SongList::Stored row) const
{
    for (const query::Term& term : m_numberTerms) {
        const std::optional<int> n = list.cellNumber(row, query::columnOf(term.field));
        if ((n && term.range.holds(*n)) == term.excluded)
            return false;
    }
    return true;
}

bool SongQuery::matches(const SongList& list, SongList::Stored row, DisplayEncoding shown) const
{
    if (!m_numberTerms.empty() && !numbersHold(list, row))
        return false;
    if (m_textTerms.empty())
        return true;
    std::optional<bool> screened;
    const auto screenedOut = [&](const ByteScreen& screen) {
        if (screen.mayMatch(list, row))
            return false;
        if (!screened)
            screened = list.textShownAsCp932(row, shown) || screenHolds(list, row, shown);
        return *screened;
    };
    if (m_screenTells) {
        // Most rows hold a common letter as a character of its own, which
        // their bytes show without folding any field.
        const ByteScreen::Sight sight = m_screen.sight(list, row);
        if (sight != ByteScreen::Sight::Maybe &&
            (list.textShownAsCp932(row, shown) || screenHolds(list, row, shown)))
            return sight == ByteScreen::Sight::Certain;
        return FoldedFields(list, row, shown).holds(m_textTerms.front());
    }
    if (screenedOut(m_screen))
        return false;
    if (m_asciiWord.isSeeable()) {
        // Most rows that hold a word typed on hold it as ASCII, which their
        // bytes show without folding the fields around it.
        if (!screened)
            screened = list.textShownAsCp932(row, shown) || screenHolds(list, row, shown);
        if (*screened && m_asciiWord.surelyIn(list, row))
            return true;
    }
    FoldedFields fields(list, row, shown);
    std::size_t excluded = 0;
    for (const query::Term& term : m_textTerms) {
        if (term.excluded) {
            if (screenedOut(m_absent[excluded++]))
                continue;
            if (fields.holds(term))
                return false;
        } else if (!fields.holds(term)) {
            return false;
        }
    }
    return true;
}

bool SongQuery::narrows(const SongQuery& previous) const
{
    return std::all_of(previous.m_terms.begin(), previous.m_terms.end(),
                       [this](const query::Term& earlier) {
                           return std::any_of(m_terms.begin(), m_terms.end(),
                                              [&earlier](const query::Term& later) {
                                                  return implies(later, earlier);
                                              });
                       });
}
