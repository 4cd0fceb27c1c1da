#pragma once

#include "songdata/list/query_terms.h"

#include <array>

namespace query {

// How each kind of find-query problem is said: in the find bar's Japanese
// and in torvin-cli's English. In every text %1 is the term as typed and %2
// the name before its colon; the nearest field's name, where there is one,
// is said after the text (%1 in that phrase), and the command line then
// lists the fields (%1 in the closing phrase). Both languages stand in one
// row per kind, so that a kind cannot be worded in one and forgotten in the
// other; the compiler checks that every kind has its row, in order.
struct ProblemWording
{
    Problem::Kind kind;
    const char16_t* japanese;
    const char16_t* japaneseNearest;
    const char* english;
    const char* englishNearest;
    const char* englishClosing;
};

inline constexpr std::array<ProblemWording, problemKinds> problemWordings{{
    {Problem::NotAField, u"「%2」は項目名ではないので、「%1」を文字として探しています",
     u"（%1: のことですか）", "\"%1\" is searched as text: \"%2\" is not a field",
     " (did you mean \"%1\"?)", "; the fields are %1"},
    {Problem::NoValue, u"「%1」の後に探すものがありません", u"",
     "\"%1\" has nothing after its colon", "", ""},
    {Problem::BadNumber, u"「%1」の数が読めません（例: %2:150、%2:150-180、%2:>=170）", u"",
     "\"%1\" wants a whole number, a range or a comparison, such as %2:150, %2:150-180 or "
     "%2:>=170",
     "", ""},
}};

constexpr bool everyProblemInOrder()
{
    for (int k = 0; k < problemKinds; ++k) {
        if (int(problemWordings[std::size_t(k)].kind) != k)
            return false;
    }
    return true;
}
static_assert(everyProblemInOrder(), "one row per Problem::Kind, in the order of the enum");

constexpr const ProblemWording& wordingOf(Problem::Kind kind)
{
    return problemWordings[std::size_t(kind)];
}

} // namespace query
