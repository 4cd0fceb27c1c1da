#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstddef>

// Code page 932 (Windows Shift_JIS) conversion.
//
// The mapping is built into the program (songdata/cp932_tables.cpp). A byte
// that is not valid code page 932 decodes to the lone surrogate U+DC00 + byte
// and encodes back to that byte, so text from foreign-encoded charts survives
// a load and an export unchanged. Characters that code page 932 cannot
// represent encode as '?'.
namespace cp932 {

constexpr char16_t escapeBase = 0xDC00;

inline bool isEscape(char16_t unit)
{
    return unit >= escapeBase + 0x80 && unit <= escapeBase + 0xFF;
}

// Decodes n bytes into out, which must hold at least n units. Returns the
// number of units written: every byte or valid byte pair gives exactly one.
std::size_t decode(const unsigned char* in, std::size_t n, char16_t* out);
QString decode(QByteArrayView bytes);

// Appends the code page 932 bytes of text to out.
void encode(QStringView text, QByteArray& out);
QByteArray encode(QStringView text);

// Writes the bytes of text into a field of width bytes: cut to the field,
// or padded with spaces. A double-byte character of which only the lead
// byte fits keeps that byte.
void encodeField(QStringView text, char* field, std::size_t width);

// Text for people to read: escaped bytes and any other unpaired surrogate
// are shown as U+FFFD.
QString displayText(QString text);

} // namespace cp932
