#pragma once

#include "songdata/text/code_page_tables.h"

#include <cstddef>

// Decoders that accept a text only when every byte of it is valid in the
// encoding, for telling whether bytes are meant as that encoding. Each writes
// at most n units into out, and returns the number written, or notValid (the
// contents of out are then unspecified).
namespace exactDecoding {

constexpr std::size_t notValid = static_cast<std::size_t>(-1);

// UTF-8 as RFC 3629 allows it: no overlong forms, no surrogates, nothing
// above U+10FFFF. Characters beyond the BMP become surrogate pairs.
std::size_t utf8(const unsigned char* in, std::size_t n, char16_t* out);

// A double-byte code page: ASCII bytes, bytes with a meaning of their own and
// complete valid pairs only.
std::size_t doubleByte(const codePage::DecodingTable& table, const unsigned char* in, std::size_t n,
                       char16_t* out);

} // namespace exactDecoding
