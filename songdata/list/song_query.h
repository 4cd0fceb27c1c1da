#pragma once

#include "songdata/list/ascii_word.h"
#include "songdata/list/byte_screen.h"
#include "songdata/list/query_terms.h"
#include "songdata/list/song_list.h"
#include "songdata/text/display_decoding.h"

#include <QStringView>
#include <string>
#include <vector>

// What the find bar looks for: the terms of the typed text (see
// query_terms.h), folded as searchFold folds them. A row matches when every
// word is found in its title, artist, genre or location as they are shown in
// the display encoding given, every field holds its value, and no excluded
// word or field matches; the empty query matches every row. Terms that are
// not understood are left out and listed as problems.
class SongQuery
{
public:
    SongQuery() = default;
    explicit SongQuery(QStringView text);

    bool isEmpty() const { return m_terms.empty(); }
    // The words searched in all four text fields that a row has to hold.
    const std::vector<std::u16string>& words() const { return m_words; }
    const std::vector<query::Term>& terms() const { return m_terms; }
    const std::vector<query::Problem>& problems() const { return m_problems; }

    bool matches(const SongList& list, SongList::Stored row, DisplayEncoding shown) const;
    bool matches(const SongList& list, std::size_t row, DisplayEncoding shown) const
    {
        return matches(list, list.storedRow(row), shown);
    }
    // As the list shows its rows.
    bool matches(const SongList& list, std::size_t row) const
    {
        return matches(list, row, list.displayEncoding());
    }

    // True when every row this query matches is also matched by previous,
    // as when a word was typed on: then only the rows previous kept need
    // checking (in the same display encoding).
    bool narrows(const SongQuery& previous) const;

private:
    bool numbersHold(const SongList& list, SongList::Stored row) const;

    std::vector<query::Term> m_terms;
    std::vector<query::Problem> m_problems;
    std::vector<std::u16string> m_words;
    std::vector<query::Term> m_numberTerms;
    std::vector<query::Term> m_textTerms;
    // The texts a row must hold, looked for among its bytes first; and for
    // each excluded text, the same look telling that a row cannot hold it.
    ByteScreen m_screen;
    std::vector<ByteScreen> m_absent;
    // The only text term is a word of one unit that the screen can tell
    // surely from a row's bytes (the first letter typed).
    bool m_screenTells = false;
    // The only text term is a word of two or more ASCII units (the letters
    // typed on after the first), looked for in the fields' bytes before
    // any field is folded.
    AsciiWord m_asciiWord;
};
