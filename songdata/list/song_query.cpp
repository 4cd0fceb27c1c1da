#include "songdata/list/song_query.h"

#include "songdata/text/search_fold.h"
#include "songdata/list/song_row.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr int searchedFields[] = {cell::Title, cell::Artist, cell::Genre, cell::Location};
constexpr int fieldCount = 4;

// The field as shown, folded: straight from its bytes where it shows as code
// page 932, from its shown text otherwise.
std::size_t foldedField(const SongList& list, std::size_t row, int column, DisplayEncoding shown,
                        char16_t* out)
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
    FoldedFields(const SongList& list, std::size_t row, DisplayEncoding shown)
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

private:
    const SongList& m_list;
    std::size_t m_row;
    DisplayEncoding m_shown;
    int m_length[fieldCount] = {-1, -1, -1, -1};
    char16_t m_units[fieldCount][SongList::maxCellLength];
};

// Whether the byte screen's answer holds for the row: it reads bytes as
// code page 932.
bool screenHolds(const SongList& list, std::size_t row, DisplayEncoding shown)
{
    if (list.textShownAsCp932(row, shown))
        return true;
    for (const int column : searchedFields) {
        const QByteArrayView bytes = list.fieldBytes(row, column);
        if (!shownAsCp932(bytes.data(), std::size_t(bytes.size()), shown))
            return false;
    }
    return true;
}

bool isSpace(char16_t u)
{
    return u == u' ' || u == u'\t';
}

} // namespace

SongQuery::SongQuery(QStringView text)
{
    std::u16string folded(std::size_t(text.size()), u'\0');
    folded.resize(searchFold::fold(reinterpret_cast<const char16_t*>(text.utf16()),
                                   std::size_t(text.size()), folded.data()));
    std::size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && isSpace(folded[i]))
            ++i;
        std::size_t end = i;
        while (end < folded.size() && !isSpace(folded[end]))
            ++end;
        if (end > i)
            m_words.emplace_back(folded, i, end - i);
        i = end;
    }
    m_screen = ByteScreen(m_words);
}

bool SongQuery::matches(const SongList& list, std::size_t row, DisplayEncoding shown) const
{
    if (!m_screen.mayMatch(list, row) && screenHolds(list, row, shown))
        return false;
    FoldedFields fields(list, row, shown);
    for (const std::u16string& word : m_words) {
        bool found = false;
        for (int f = 0; f < fieldCount && !found; ++f)
            found = fields.field(f).find(word) != std::u16string_view::npos;
        if (!found)
            return false;
    }
    return true;
}

bool SongQuery::narrows(const SongQuery& previous) const
{
    return std::all_of(
        previous.m_words.begin(), previous.m_words.end(), [this](const std::u16string& old) {
            return std::any_of(m_words.begin(), m_words.end(), [&old](const std::u16string& word) {
                return word.find(old) != std::u16string::npos;
            });
        });
}
