#include "songdata/list/song_query.h"

#include "songdata/list/song_row.h"
#include "songdata/text/search_fold.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

namespace {

constexpr int searchedFields[] = {cell::Title, cell::Artist, cell::Genre, cell::Location};
constexpr int fieldCount = 4;

// The field as shown, folded: straight from its bytes where it shows as code
// page 932, from its shown text otherwise.
std::size_t foldedField(const SongList& list, SongList::Stored row, int column,
                        DisplayEncoding shown, char16_t* out)
{
    const QByteArrayView bytes = list.fieldBytes(row, column);
    const auto n = std::size_t(bytes.size());
    if (isCodePage932Only(shown) || shownAsCp932(bytes.data(), n, shown))
        return searchFold::foldCp932(reinterpret_cast<const unsigned char*>(bytes.data()), n, out);
    char16_t units[SongList::maxCellLength];
    return searchFold::fold(units, decodeForDisplay(bytes.data(), n, units, shown), out);
}

// The four fields, each folded the first time a word looks into it.
class FoldedFields
{
public:
    FoldedFields(const SongList& list, SongList::Stored row, DisplayEncoding shown)
        : m_list(list), m_row(row),
          m_shown(list.textShownAsCp932(row, shown) ? codePage932Only : shown)
    {}

    std::u16string_view field(int index)
    {
        if (m_length[index] < 0)
            m_length[index] =
                int(foldedField(m_list, m_row, searchedFields[index], m_shown, m_units[index]));
        return {m_units[index], std::size_t(m_length[index])};
    }

    bool holds(const query::Term& term)
    {
        if (term.field != query::Field::Any)
            return field(query::columnOf(term.field)).find(term.text) != std::u16string_view::npos;
        for (int f = 0; f < fieldCount; ++f) {
            if (field(f).find(term.text) != std::u16string_view::npos)
                return true;
        }
        return false;
    }

private:
    const SongList& m_list;
    SongList::Stored m_row;
    DisplayEncoding m_shown;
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
    if (screenedOut(m_screen))
        return false;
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
