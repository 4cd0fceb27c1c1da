#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>

// How a text field's bytes are shown. The bytes themselves are never
// changed: files are written from the loaded bytes, whatever is shown.
//
// A field is shown as the first of these that fits it:
//  1. UTF-8, when recognised and the bytes are valid UTF-8 holding at least
//     one multi-byte sequence. Real code page 932, CP949 and GBK titles are
//     practically never valid UTF-8, so this is safe to do unasked.
//  2. The foreign encoding the user chose, when the bytes are valid in it.
//     Most code page 932 titles are also valid CP949 or GBK, so this is only
//     ever the user's choice, never a guess.
//  3. Code page 932, as cp932::decode gives it (escapes included).
// A field of ASCII bytes only is the same under every choice and costs one
// scan for a byte above 0x7F besides the copy.
enum class ForeignEncoding : std::uint8_t { None, Cp949, Gbk };

struct DisplayEncoding
{
    bool recogniseUtf8 = true;
    ForeignEncoding foreign = ForeignEncoding::None;
};

// Code page 932 with nothing else recognised: how the list's cells read.
inline constexpr DisplayEncoding codePage932Only{false, ForeignEncoding::None};

// True when shown reads every field as code page 932, with nothing to look for.
inline constexpr bool isCodePage932Only(DisplayEncoding shown)
{
    return !shown.recogniseUtf8 && shown.foreign == ForeignEncoding::None;
}

// True when decodeForDisplay shows the bytes as code page 932 shows them.
bool shownAsCp932(const char* bytes, std::size_t n, DisplayEncoding encoding);

// Decodes n bytes into out, which must hold at least n units. Returns the
// number of units written.
std::size_t decodeForDisplay(const char* bytes, std::size_t n, char16_t* out,
                             DisplayEncoding encoding);
QString decodeForDisplay(QByteArrayView bytes, DisplayEncoding encoding);
