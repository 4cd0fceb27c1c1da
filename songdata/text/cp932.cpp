/*
 * Converts text between code page 932 bytes and UTF-16 through the constant tables, one character
 * at a time and with no state kept between calls. Decoding turns bytes the tables can't map into
 * escape units, and bytesOf, which both encoders share, turns those units back into the same
 * bytes. displayText is a one-way step for output: once it has replaced an escape, the original
 * byte can't be recovered.
 */
#include "songdata/text/cp932.h"

#include "songdata/text/code_page_tables.h"

#include <cstring>

namespace cp932 {
namespace {

using codePage::cp932Decoding;
using codePage::cp932Encoding;
using codePage::noMapping;

// The number of bytes a unit takes (1 or 2) and the bytes themselves.
inline int bytesOf(char16_t unit, char bytes[2])
{
    const std::uint16_t mapped =
        isEscape(unit) ? std::uint16_t(unit - escapeBase) : cp932Encoding.bytesOf(unit);
    // Tested before the size checks, since 0xFFFF would otherwise be split into two bytes of 0xFF.
    if (mapped == noMapping) {
        bytes[0] = '?';
        return 1;
    }
    if (mapped < 0x100) {
        bytes[0] = static_cast<char>(mapped);
        return 1;
    }
    // The lead byte is the high half: 0x8341 gives 0x83, then 0x41.
    bytes[0] = static_cast<char>(mapped >> 8);
    bytes[1] = static_cast<char>(mapped & 0xFF);
    return 2;
}

} // namespace

std::size_t decode(const unsigned char* in, std::size_t n, char16_t* out)
{
    const codePage::DecodingTable& t = cp932Decoding;
    char16_t* const start = out;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            *out++ = b;
            ++i;
            continue;
        }
        // A lead byte that ends the input, or whose next byte makes no pair, is consumed alone, so
        // the next byte is still decoded in its own right. A final 0x83 becomes U+DC83.
        if (t.isLead(b) && i + 1 < n) {
            const std::uint16_t unit = t.pair(b, in[i + 1]);
            if (unit != noMapping) {
                *out++ = unit;
                i += 2;
                continue;
            }
        }
        const std::uint16_t unit = t.single[b];
        *out++ = unit != noMapping ? unit : static_cast<char16_t>(escapeBase + b);
        ++i;
    }
    return static_cast<std::size_t>(out - start);
}

QString decode(QByteArrayView bytes)
{
    // No byte yields more than one unit, so the byte count is enough room; pairs leave a surplus
    // to cut off.
    QString text(bytes.size(), Qt::Uninitialized);
    const std::size_t n = decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                 reinterpret_cast<char16_t*>(text.data()));
    text.truncate(static_cast<qsizetype>(n));
    return text;
}

void encode(QStringView text, QByteArray& out)
{
    out.reserve(out.size() + text.size() * 2);
    for (const QChar ch : text) {
        char bytes[2];
        out.append(bytes, bytesOf(ch.unicode(), bytes));
    }
}

QByteArray encode(QStringView text)
{
    QByteArray out;
    encode(text, out);
    return out;
}

void encodeField(QStringView text, char* field, std::size_t width)
{
    std::size_t used = 0;
    for (qsizetype i = 0; i < text.size() && used < width; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            field[used++] = static_cast<char>(unit);
            continue;
        }
        char bytes[2];
        const int n = bytesOf(unit, bytes);
        field[used++] = bytes[0];
        // With width 3, two double-byte characters leave the first whole and only the lead byte of
        // the second.
        if (n == 2 && used < width)
            field[used++] = bytes[1];
    }
    // Writes nothing when the field is full; an empty text gives all spaces. No terminating zero
    // is added.
    std::memset(field + used, ' ', width - used);
}

QString displayText(QString text)
{
    // A text shown as UTF-8 may hold surrogate pairs, whose low half can
    // look like an escape: only what stands alone is replaced.
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (ch.isSurrogate())
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

} // namespace cp932
