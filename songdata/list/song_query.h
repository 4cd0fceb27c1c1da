#pragma once

#include "songdata/list/byte_screen.h"
#include "songdata/text/display_decoding.h"
#include "songdata/list/song_list.h"

#include <QStringView>
#include <string>
#include <vector>

// What the find bar looks for: the words of the typed text, split at
// half- and full-width spaces and folded as searchFold folds them. A row
// matches when every word is found in its title, artist, genre or location
// as they are shown in the display encoding given; the empty query matches
// every row.
class SongQuery
{
public:
    SongQuery() = default;
    explicit SongQuery(QStringView text);

    bool isEmpty() const { return m_words.empty(); }
    const std::vector<std::u16string>& words() const { return m_words; }

    bool matches(const SongList& list, std::size_t row, DisplayEncoding shown) const;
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
    std::vector<std::u16string> m_words;
    ByteScreen m_screen;
};
