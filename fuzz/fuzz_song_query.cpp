// A find-bar query over a few rows: the options byte (fuzz_rows.h), the
// query as UTF-8 up to a byte 0x1D, then the rows.
//
// Checked: a text without quotes, colons or dashes is its words (split at
// half- and full-width spaces and tabs, each folded), each to be found
// anywhere; a row matches exactly when each term the query holds does, or
// does not for an excluded one: a word in the folded text of one of the
// row's title, artist, genre or location cells as the list shows them (or of
// the field's cell), a number range holding the whole number a cell shows
// (a cell that is not a number neither matches nor is excluded); filterRows
// keeps exactly the rows that match, in order; a query that narrows its
// first half gives the same rows from the rows the first half kept as from
// all.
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

bool holdsText(const query::Term& term, const std::array<QString, cell::Count>& cells)
{
    if (term.field != query::Field::Any)
        return folded(cells[query::columnOf(term.field)]).find(term.text) != std::u16string::npos;
    return std::any_of(std::begin(searched), std::end(searched), [&](int column) {
        return folded(cells[column]).find(term.text) != std::u16string::npos;
    });
}

// A number term holds for a cell that shows a whole number in its range;
// a cell that is not a number holds no number term, nor is it excluded by one.
bool holdsNumber(const query::Term& term, const std::array<QString, cell::Count>& cells)
{
    const WholeNumber number = wholeNumber(cells[query::columnOf(term.field)]);
    if (!number.valid || number.digits.size() > 18)
        return false;
    const std::int64_t magnitude = number.digits.isEmpty() ? 0 : number.digits.toLongLong();
    return term.range.holds(number.negative ? -magnitude : magnitude);
}

bool modelMatches(const SongQuery& query, const std::array<QString, cell::Count>& cells)
{
    return std::all_of(query.terms().begin(), query.terms().end(), [&](const query::Term& term) {
        const bool holds =
            query::isNumberField(term.field) ? holdsNumber(term, cells) : holdsText(term, cells);
        return holds != term.excluded;
    });
}

std::vector<std::uint32_t> modelRows(const SongList& list, const SongQuery& query)
{
    const auto cells = fuzzRows::cellsOf(list);
    std::vector<std::uint32_t> rows;
    for (std::size_t row = 0; row < cells.size(); ++row) {
        if (modelMatches(query, cells[row]))
            rows.push_back(std::uint32_t(row));
    }
    return rows;
}

// A text with no quote, colon or dash (in any width) is plain words, each
// looked for anywhere.
void checkPlainWords(const QString& text, const SongQuery& query)
{
    const std::u16string all = folded(text);
    if (all.find_first_of(u"\":-") != std::u16string::npos)
        return;
    const std::vector<std::u16string> words = wordsOf(text);
    const std::vector<query::Term>& terms = query.terms();
    if (terms.size() != words.size() || !query.problems().empty())
        std::abort();
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (terms[i].field != query::Field::Any || terms[i].excluded || terms[i].text != words[i])
            std::abort();
    }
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
    checkPlainWords(text, query);
    if (list.recordCount() <= 512 && kept != modelRows(list, query))
        std::abort();

    const SongQuery first(QStringView(text).left(text.size() / 2));
    if (query.narrows(first) && filterRows(list, query, filterRows(list, first)) != kept)
        std::abort();
    return 0;
}
