#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The form in which the find bar compares texts, so that what a player
// types finds what the list shows however it was written: letters without
// case, full-width letters, digits and signs as their ASCII forms, half-width
// katakana as full-width ones with a following voiced or semi-voiced mark
// joined to its kana (ｶﾞ is ガ), the ideographic space as a space, and
// hiragana as katakana.
//
// Hiragana and katakana spell the same sounds letter for letter, so folding
// one onto the other finds サクラ for さくら and the other way round, and
// never joins two different spellings; kanji, whose readings would need a
// dictionary and do give false hits, are left alone. Bytes that no code page
// shows (escaped units) fold to U+FFFD, which is how the list shows them.
namespace searchFold {

// Folds n units of in into out (room for n) and returns how many it wrote:
// never more than n, fewer where marks join their kana.
std::size_t fold(const char16_t* in, std::size_t n, char16_t* out);

// The same for n bytes of code page 932, straight from the bytes: what
// fold gives for the text cp932::decode gives, in one pass.
std::size_t foldCp932(const unsigned char* in, std::size_t n, char16_t* out);

// Whether foldCp932 folds every byte below 0x80 to itself, its capitals
// made small: then a text of those bytes alone can be searched as it is.
bool asciiFoldsSmall();

// Whether foldCp932 may read the byte with the one after it as one
// character: a byte after any other starts a character of its own.
bool leadsPair(unsigned char byte);

// The code page 932 bytes at which a folded text holding unit can be seen:
// the single bytes and the byte pairs (lead << 8 | trail) that fold to it,
// or to the kana that a following mark joins into it.
struct Cp932Sources
{
    std::vector<unsigned char> singles;
    std::vector<std::uint16_t> pairs;
};
Cp932Sources cp932SourcesOf(char16_t unit);

// The folded form of one unit on its own, before any joining.
char16_t foldedUnit(char16_t unit);

} // namespace searchFold
