// A find-bar query over a few rows: the options byte (fuzz_rows.h), the
// query as UTF-8 up to a byte 0x1D, then the rows.
//
// Checked: a row matches exactly when every word of the query (the text
// split at half- and full-width spaces and tabs, each word folded) is found
// in the folded text of one of the row's title, artist, genre or location
// cells as the list shows them; filterRows keeps exactly the rows that
// match, in order; a query that narrows its first half gives the same rows
// from the rows the first half kept as from all.
#include "fuzz_rows.h"
#include "songdata/list/song_filter.h"
#include "songdata/list/song_query.h"
#include "songdata/text/search_fold.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr unsigned char queryEnd = 0x1D;
constexpr int searched[] = {cell::Title, cell::Artist, cell::Genre, cell::Location};

std::u16string folded(QStringView text)
{
    std::u16string out(std::size_t(text.size()), u'\0');
    out.resize(searchFold::fold(reinterpret_cast<const char16_t*>(text.utf16()),
                                std::size_t(text.size()), out.data()));
    return out;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar(0x3000);
}

std::vector<std::u16string> wordsOf(const QString& query)
{
    std::vector<std::u16string> words;
    qsizetype i = 0;
    while (i < query.size()) {
        while (i < query.size() && isBlank(query[i]))
            ++i;
        qsizetype end = i;
        while (end < query.size() && !isBlank(query[end]))
            ++end;
        if (end > i)
            words.push_back(folded(QStringView(query).mid(i, end - i)));
        i = end;
    }
    return words;
}

bool modelMatches(const std::vector<std::u16string>& words,
                  const std::array<QString, cell::Count>& cells)
{
    std::u16string fields[4];
    for (int f = 0; f < 4; ++f)
        fields[f] = folded(cells[searched[f]]);
    return std::all_of(words.begin(), words.end(), [&](const std::u16string& word) {
        return std::any_of(std::begin(fields), std::end(fields), [&](const std::u16string& field) {
            return field.find(word) != std::u16string::npos;
        });
    });
}

std::vector<std::uint32_t> modelRows(const SongList& list, const QString& query)
{
    const std::vector<std::u16string> words = wordsOf(query);
    const auto cells = fuzzRows::cellsOf(list);
    std::vector<std::uint32_t> rows;
    for (std::size_t row = 0; row < cells.size(); ++row) {
        if (modelMatches(words, cells[row]))
            rows.push_back(std::uint32_t(row));
    }
    return rows;
}

std::vector<std::uint32_t> rowByRow(const SongList& list, const SongQuery& query)
{
    std::vector<std::uint32_t> rows;
    for (std::size_t row = 0; row < list.recordCount(); ++row) {
        if (query.matches(list, row))
            rows.push_back(std::uint32_t(row));
    }
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned char options = data[0];
    const unsigned char* const end = data + size;
    const unsigned char* const split = std::find(data + 1, end, queryEnd);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(split - data - 1));
    const unsigned char* const rows = split == end ? end : split + 1;
    const SongList list = fuzzRows::listOf(
        fuzzRows::recordsOf(options, rows, std::size_t(end - rows)), fuzzRows::encodingOf(options));

    const SongQuery query(text);
    const std::vector<std::uint32_t> kept = filterRows(list, query);
    if (kept != rowByRow(list, query))
        std::abort();
    // The model is slow; the big lists repeat a few rows, which the row by
    // row pass above has already covered.
    if (list.recordCount() <= 512 && kept != modelRows(list, text))
        std::abort();

    const SongQuery first(QStringView(text).left(text.size() / 2));
    if (query.narrows(first) && filterRows(list, query, filterRows(list, first)) != kept)
        std::abort();
    return 0;
}
