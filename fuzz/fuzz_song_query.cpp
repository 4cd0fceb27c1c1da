// A find-bar query over a few rows: the options byte (fuzz_rows.h), the
// query as UTF-8 up to a byte 0x1D, then the rows.
//
// Checked: a row matches exactly when every term the query was read as
// holds in the cells as the list shows them (a word in the folded text of
// the title, artist, genre or location cell, a text field in its own cell, a
// number field's range around the cell read as a whole number, an excluded
// term not holding); a query without quotes, colons or minus signs is read
// as its words (the text split at half- and full-width spaces and tabs, each
// word folded) and nothing else, each word once; filterRows keeps exactly the rows that
// match, in order; a query that narrows its first half gives the same rows
// from the rows the first half kept as from all.
#include "fuzz_rows.h"
#include "songdata/compare/cell_compare.h"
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

// The words in their order, each the first time it comes: a word given
// again asks nothing more of a row, and the query looks for it once.
std::vector<std::u16string> onceEach(const std::vector<std::u16string>& words)
{
    std::vector<std::u16string> once;
    for (const std::u16string& word : words) {
        if (std::find(once.begin(), once.end(), word) == once.end())
            once.push_back(word);
    }
    return once;
}

// Whether the text needs the grammar: quotes, colons or minus signs, in
// any width. Without them the query is its words.
bool usesTheGrammar(const QString& text)
{
    const std::u16string f = folded(text);
    return std::any_of(f.begin(), f.end(), [](char16_t u) {
        return u == u'"' || u == u':' || u == u'-' || u == 0x201C || u == 0x201D;
    });
}

// A text cell as it is searched: the title without the spaces that pad
// it, which a phrase could otherwise find.
std::u16string searchedText(const std::array<QString, cell::Count>& cells, int column)
{
    QStringView text = cells[column];
    if (column == cell::Title) {
        while (text.endsWith(u' '))
            text.chop(1);
    }
    return folded(text);
}

bool termHolds(const query::Term& term, const std::array<QString, cell::Count>& cells)
{
    if (query::isNumberField(term.field)) {
        const WholeNumber n = wholeNumber(cells[query::columnOf(term.field)]);
        if (!n.valid || n.digits.size() > 6)
            return false;
        const std::int64_t value = (n.negative ? -1 : 1) * n.digits.toLongLong();
        return n.digits.isEmpty() ? term.range.holds(0) : term.range.holds(value);
    }
    if (term.field != query::Field::Any)
        return searchedText(cells, query::columnOf(term.field)).find(term.text) !=
               std::u16string::npos;
    return std::any_of(std::begin(searched), std::end(searched), [&](int column) {
        return searchedText(cells, column).find(term.text) != std::u16string::npos;
    });
}

bool modelMatches(const std::vector<query::Term>& terms,
                  const std::array<QString, cell::Count>& cells)
{
    return std::all_of(terms.begin(), terms.end(), [&](const query::Term& term) {
        return termHolds(term, cells) != term.excluded;
    });
}

std::vector<std::uint32_t> modelRows(const SongList& list, const SongQuery& query)
{
    const auto cells = fuzzRows::cellsOf(list);
    std::vector<std::uint32_t> rows;
    for (std::size_t row = 0; row < cells.size(); ++row) {
        if (modelMatches(query.terms(), cells[row]))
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
    if (!usesTheGrammar(text)) {
        const std::vector<std::u16string> words = wordsOf(text);
        if (query.terms().size() != words.size() || query.words() != onceEach(words))
            std::abort();
    }
    const std::vector<std::uint32_t> kept = filterRows(list, query);
    if (kept != rowByRow(list, query))
        std::abort();
    // The model is slow; the big lists repeat a few rows, which the row by
    // row pass above has already covered.
    if (list.recordCount() <= 512 && kept != modelRows(list, query))
        std::abort();

    const SongQuery first(QStringView(text).left(text.size() / 2));
    if (query.narrows(first) && filterRows(list, query, filterRows(list, first)) != kept)
        std::abort();
    return 0;
}
