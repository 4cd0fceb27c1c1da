/*
 * Turns the find bar's text into terms to match and problems to report. parse() cuts the text with
 * split(), which takes the quotes out but remembers where the first one opened, so that a minus or
 * colon from there on is plain text. What is left is folded, and the name before the first colon
 * is looked up in one table. An unknown name leaves the term a word, while a known one makes the
 * value either text or a number range. Nothing is kept between calls.
 */
#include "songdata/list/query_terms.h"

#include "songdata/list/song_row.h"
#include "songdata/text/search_fold.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace query {
namespace {

struct NamedField
{
    const char16_t* name;
    Field field;
};

// Names stand here as they look after folding, because knownField compares units exactly.
// nearestField takes the first name that is near enough, so the order matters too. fieldNames()
// repeats these names by hand and has to change with them.
constexpr NamedField namedFields[] = {
    {u"title", Field::Title},       {u"artist", Field::Artist}, {u"genre", Field::Genre},
    {u"location", Field::Location}, {u"lv", Field::Level},      {u"level", Field::Level},
    {u"rank", Field::Rank},         {u"bpm", Field::Bpm},       {u"player", Field::Player},
};

// Far beyond any cell, and far from overflowing when compared.
constexpr std::int64_t numberLimit = std::int64_t(1) << 60;

// The buffer is as long as the input, so this relies on the fold never writing more units than it
// reads; the count it returns then cuts off the unused end.
std::u16string folded(QStringView text)
{
    std::u16string out(std::size_t(text.size()), u'\0');
    out.resize(searchFold::fold(reinterpret_cast<const char16_t*>(text.utf16()),
                                std::size_t(text.size()), out.data()));
    return out;
}

char16_t foldedAt(QStringView text, qsizetype i)
{
    return searchFold::foldedUnit(text[i].unicode());
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

// split() only toggles on these, so a phrase opened with one kind may be closed with another.
bool isQuote(QChar c)
{
    return c == u'"' || c == u'\uFF02' || c == u'\u201C' || c == u'\u201D';
}

// One term as typed, its quotes taken out: quotedFrom is where the first
// quote opened, text.size() when there was none.
struct TypedTerm
{
    QString text;
    QString typed;
    qsizetype quotedFrom;
};

// A quote left open runs to the end of the text. For title:"a b" the text is title:a b and
// quotedFrom is 6, counted without the quotes, while typed keeps them.
std::vector<TypedTerm> split(QStringView text)
{
    std::vector<TypedTerm> terms;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i]))
            ++i;
        const qsizetype start = i;
        TypedTerm term{QString(), QString(), -1};
        bool quoted = false;
        for (; i < text.size() && (quoted || !isSpace(text[i])); ++i) {
            if (isQuote(text[i])) {
                if (term.quotedFrom < 0)
                    term.quotedFrom = term.text.size();
                quoted = !quoted;
            } else {
                term.text += text[i];
            }
        }
        term.typed = text.mid(start, i - start).toString();
        if (term.quotedFrom < 0)
            term.quotedFrom = term.text.size();
        // Trailing spaces or a bare pair of quotes give no text, and so no term.
        if (!term.text.isEmpty())
            terms.push_back(std::move(term));
    }
    return terms;
}

std::optional<Field> knownField(const std::u16string& name)
{
    for (const NamedField& f : namedFields) {
        if (name == f.name)
            return f.field;
    }
    return std::nullopt;
}

bool isLetters(const std::u16string& name)
{
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char16_t u) { return u >= u'a' && u <= u'z'; });
}

// Edits (a letter added, dropped, changed, or two side by side swapped)
// that turn a into b.
int editDistance(const std::u16string& a, const std::u16string& b)
{
    // d[i][j] is the cost of turning the first i units of a into the first j of b. The swap case
    // looks two rows back, which makes "tilte" one edit from "title" instead of two.
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        d[i][0] = int(i);
    for (std::size_t j = 0; j <= m; ++j)
        d[0][j] = int(j);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const int change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

QString nearestField(const std::u16string& name)
{
    // Short names get one edit, since two would turn a two-letter name into almost anything. The
    // first name within the allowance wins, even if a later one is nearer: "lvl" gives "lv".
    const int allowed = name.size() >= 5 ? 2 : 1;
    for (const NamedField& f : namedFields) {
        if (editDistance(name, f.name) <= allowed)
            return QString::fromUtf16(f.name);
    }
    return QString();
}

// A whole number as the list reads one: "-" and digits. Numbers too long
// for any cell stop at a limit that no cell reaches.
std::optional<std::int64_t> wholeNumber(std::u16string_view text)
{
    bool negative = false;
    if (!text.empty() && text.front() == u'-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char16_t u : text) {
        if (u < u'0' || u > u'9')
            return std::nullopt;
        // Stopping at a tenth of the limit keeps value * 10 + 9 below it, and once there the value
        // stays. The loop still runs on, so a stray letter after many digits is refused.
        value = value >= numberLimit / 10 ? numberLimit : value * 10 + (u - u'0');
    }
    return negative ? -value : value;
}

bool isRangeSign(char16_t u)
{
    return u == u'-' || u == u'~' || u == u'\u301C';
}

std::optional<NumberRange> numberRange(std::u16string_view value)
{
    // Dropped before the other signs are tried, so "=10-12" is still read as a range.
    if (value.substr(0, 1) == u"=")
        value.remove_prefix(1);
    struct Comparison
    {
        std::u16string_view sign;
        bool from; // the number is where the range starts, not where it ends
        int step;  // from the number to the nearest end that is in the range
    };
    // The longer signs first, so that ">=" is not read as ">".
    static constexpr Comparison comparisons[] = {
        {u">=", true, 0}, {u"<=", false, 0}, {u">", true, 1}, {u"<", false, -1}};
    for (const Comparison& c : comparisons) {
        if (value.substr(0, c.sign.size()) != c.sign)
            continue;
        const auto n = wholeNumber(value.substr(c.sign.size()));
        if (!n)
            return std::nullopt;
        // With whole numbers ">170" becomes 171 and up, and "<12" ends at 11. The limit leaves
        // room for this step even when the number was cut to it.
        return c.from ? NumberRange{*n + c.step, numberLimit}
                      : NumberRange{-numberLimit, *n + c.step};
    }
    // Tried before the range, so that "-5" is a negative number.
    if (const auto n = wholeNumber(value))
        return NumberRange{*n, *n};
    // A range: the sign between the numbers is the first one after a digit.
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        // Asking for a digit before the sign keeps a leading minus with its number: "-5--3" splits
        // at the second minus into -5 and -3. "10-" has nothing after its sign and is refused.
        if (!isRangeSign(value[i]) || value[i - 1] < u'0' || value[i - 1] > u'9')
            continue;
        const auto low = wholeNumber(value.substr(0, i));
        const auto high = wholeNumber(value.substr(i + 1));
        if (!low || !high)
            return std::nullopt;
        return NumberRange{std::min(*low, *high), std::max(*low, *high)};
    }
    return std::nullopt;
}

} // namespace

bool isNumberField(Field field)
{
    return field == Field::Level || field == Field::Rank || field == Field::Bpm ||
           field == Field::Player;
}

int columnOf(Field field)
{
    switch (field) {
    case Field::Any:
    case Field::Title:
        return cell::Title;
    case Field::Artist:
        return cell::Artist;
    case Field::Genre:
        return cell::Genre;
    case Field::Location:
        return cell::Location;
    case Field::Level:
        return cell::Level;
    case Field::Rank:
        return cell::Rank;
    case Field::Bpm:
        return cell::Bpm;
    case Field::Player:
        return cell::Player;
    }
    // Reached only by a value that is none of the enumerators.
    return cell::Title;
}

const char16_t* fieldNames()
{
    return u"title artist genre location lv level rank bpm player";
}

Parsed parse(QStringView text)
{
    Parsed parsed;
    for (const TypedTerm& typed : split(text)) {
        // A view into typed.text, valid because the loop keeps the vector from split() alive.
        QStringView rest = typed.text;
        qsizetype quotedFrom = typed.quotedFrom;
        Term term;
        // A lone "-" is a word; a quoted one too.
        if (quotedFrom > 0 && rest.size() > 1 && foldedAt(rest, 0) == u'-') {
            term.excluded = true;
            rest = rest.mid(1);
            // quotedFrom counts from the start of rest, which has just lost its first character.
            --quotedFrom;
        }
        qsizetype colon = -1;
        // Stops at the first colon, so title:a:b looks for "a:b" in the title; a quoted "title:a"
        // has no colon to find and stays a word.
        for (qsizetype i = 0; i < quotedFrom && colon < 0; ++i) {
            if (foldedAt(rest, i) == u':')
                colon = i;
        }
        // A colon in front, as in ":x", leaves the name empty, which is neither a field nor
        // letters: a word with no problem reported.
        const std::u16string name = colon > 0 ? folded(rest.left(colon)) : std::u16string();
        const auto field = knownField(name);
        if (!field) {
            if (isLetters(name))
                parsed.problems.push_back({Problem::NotAField, typed.typed,
                                           rest.left(colon).toString(), nearestField(name)});
            term.text = folded(rest);
            parsed.terms.push_back(std::move(term));
            continue;
        }
        term.field = *field;
        const QStringView value = rest.mid(colon + 1);
        const QString typedName = rest.left(colon).toString();
        // Also true of title:"", whose quotes are already gone.
        if (value.isEmpty()) {
            parsed.problems.push_back({Problem::NoValue, typed.typed, typedName, QString()});
            continue;
        }
        term.text = folded(value);
        if (isNumberField(term.field)) {
            const auto range = numberRange(term.text);
            if (!range) {
                parsed.problems.push_back({Problem::BadNumber, typed.typed, typedName, QString()});
                continue;
            }
            term.range = *range;
            // A number term carries its range alone; the text was needed only to read it.
            term.text.clear();
        }
        parsed.terms.push_back(std::move(term));
    }
    return parsed;
}

} // namespace query
