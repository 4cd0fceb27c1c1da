#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>
#include <vector>

// The find bar's grammar: the typed text as terms. Terms are split at
// half- and full-width spaces; double quotes keep a phrase with its spaces
// together. A term is a word of the title, artist, genre or location, or a
// field and its value (genre:trance, lv:10-12, bpm:>=170); a "-" in front
// of either, outside quotes, excludes the rows that match it. Only the
// known field names act as fields: any other text before a colon, a title
// like "Re:Born", stays a word.
//
// Numbers follow the list's number rules: a whole number is a "-" and
// digits, leading zeros allowed. A number field takes one number, a range
// A-B (or A~B, in either order), or a comparison >=N, <=N, >N, <N, =N.
namespace query {

enum class Field { Any, Title, Artist, Genre, Location, Level, Rank, Bpm, Player };

bool isNumberField(Field field);
// The list cell that a field reads (Any reads four).
int columnOf(Field field);
// The field names, as typed after folding, one space between them.
const char16_t* fieldNames();

// Both ends belong to the range.
struct NumberRange
{
    std::int64_t low = 0;
    std::int64_t high = 0;

    bool holds(std::int64_t n) const { return low <= n && n <= high; }
    bool within(const NumberRange& other) const { return other.low <= low && high <= other.high; }
};

struct Term
{
    Field field = Field::Any;
    bool excluded = false;
    std::u16string text; // folded, for a word or a text field
    NumberRange range;   // for a number field
};

// What a term that is not understood was, as typed: these terms match
// nothing and keep nothing out, so the rows shown are those of the rest.
struct Problem
{
    enum Kind {
        NotAField, // a name of letters before a colon; the term is searched as a word
        NoValue,   // a field with nothing after its colon
        BadNumber, // a number field whose value is not a number, range or comparison
    };
    Kind kind;
    QString term;    // the whole term, as typed
    QString name;    // the name before the colon, as typed
    QString nearest; // for NotAField: the field name it is closest to, if any
};

// How many kinds of problem there are.
inline constexpr int problemKinds = Problem::BadNumber + 1;

struct Parsed
{
    std::vector<Term> terms;
    std::vector<Problem> problems;
};

Parsed parse(QStringView text);

} // namespace query
