#pragma once

#include "songdata/list/song_list.h"

#include <QByteArrayView>
#include <array>
#include <string>
#include <string_view>

// A word of ASCII units looked for straight in a field's code page 932
// bytes, without folding them: where bytes that each fold on their own to
// the word's units stand one after another, and the first of them begins
// the field or follows a byte that leads no pair, each is a character of its
// own (an ASCII byte never leads a pair, and no mark joins an ASCII
// character), so the folded field surely holds the word. Anywhere else the
// field may still hold it (a full-width letter, a pair), which folding the
// field tells.
class AsciiWord
{
public:
    AsciiWord() = default;
    // A word of fewer than two units, or not of ASCII units alone each
    // folded from an ASCII byte (the first two from one or two), is never
    // seen (isSeeable() is false).
    explicit AsciiWord(std::u16string_view word);

    bool isSeeable() const { return !m_word.empty(); }
    // Whether a text field of the row, read as code page 932 and folded,
    // surely holds the word: the row's text is looked at all at once for
    // the word's first two units, and only a place where they stand is
    // looked at in the field it lies in (never across two fields).
    bool surelyIn(const SongList& list, SongList::Stored row) const;

private:
    bool standsAt(const unsigned char* bytes, std::size_t at) const;
    bool standsInItsField(const SongList& list, SongList::Stored row, const char* at) const;

    std::u16string m_word;
    // The two ASCII bytes the first unit is folded from (the same twice
    // where only one is), the same for the second unit, each byte's folded unit where it folds to
    // an ASCII one alone (0xFFFF otherwise), and the bytes that lead pairs.
    unsigned char m_first[2] = {0, 0};
    unsigned char m_second[2] = {0, 0};
    std::array<char16_t, 128> m_folded{};
    std::array<bool, 256> m_leads{};
};
