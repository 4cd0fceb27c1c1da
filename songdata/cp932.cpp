/*
 * Converts between code page 932 bytes and UTF-16 through tables that are filled from iconv on the
 * first call and only read afterwards. Bytes that decode to nothing become escape units,
 * escapeBase plus the byte, and encoding turns those from 0x80 up back into the same byte, so
 * damaged text survives a round trip. Units without a mapping are encoded as '?'. displayText is
 * for showing text only, because it discards the escapes.
 */
#include "songdata/cp932.h"

#include <array>
#include <cstring>
#include <iconv.h>
#include <stdexcept>
#include <vector>

namespace cp932 {
namespace {

// Marks an empty entry in both directions; U+FFFF is a noncharacter and FF FF is no byte pair, so
// it hides no real mapping.
constexpr std::uint16_t noMapping = 0xFFFF;

// Both directions of the mapping, built from iconv at first use. Asking the
// converter one sequence at a time costs a few milliseconds once and keeps
// every later conversion a table lookup.
struct Tables
{
    std::array<std::uint16_t, 256> single{};
    // Row number in pairs, or -1 for a byte that starts no pair. Only bytes from 0x80 up get rows,
    // at most 128 of them, so the number fits an int8.
    std::array<std::int8_t, 256> leadIndex{};
    std::vector<std::uint16_t> pairs;   // 256 units per lead byte
    std::vector<std::uint16_t> toBytes; // per BMP code point
    std::array<bool, 256> asciiLike{};

    Tables()
    {
        // The builders write only the entries that have a mapping, so everything must be marked
        // empty first.
        single.fill(noMapping);
        leadIndex.fill(-1);
        toBytes.assign(0x10000, noMapping);
        buildDecoding();
        buildEncoding();
    }

    // Returns the number of bytes written, or -1 if the input is invalid, incomplete or not used
    // up.
    static int convert(iconv_t cd, const char* in, std::size_t inLength, char* out,
                       std::size_t outCapacity)
    {
        // Returns the converter to its initial state, so that a sequence that failed before cannot
        // affect this one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in);
        char* outPtr = out;
        std::size_t inLeft = inLength;
        std::size_t outLeft = outCapacity;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0)
            return -1;
        return static_cast<int>(outCapacity - outLeft);
    }

    static iconv_t open(const char* to, const char* from)
    {
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("the system has no CP932 converter (iconv)");
        return cd;
    }

    void buildDecoding()
    {
        // Naming the byte order keeps iconv from writing a byte order mark, so a result of 2 bytes
        // is exactly one unit.
        iconv_t cd = open("UTF-16LE", "CP932");
        char16_t unit[4];
        for (int b = 0; b < 256; ++b) {
            const char in = static_cast<char>(b);
            if (convert(cd, &in, 1, reinterpret_cast<char*>(unit), sizeof unit) == 2)
                single[b] = unit[0];
        }
        for (int lead = 0x80; lead < 0x100; ++lead) {
            // A byte that is a character by itself cannot also start a pair.
            if (single[lead] != noMapping)
                continue;
            std::vector<std::uint16_t> row(256, noMapping);
            bool any = false;
            for (int trail = 0x40; trail < 0x100; ++trail) {
                const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                if (convert(cd, in, 2, reinterpret_cast<char*>(unit), sizeof unit) == 2) {
                    row[trail] = unit[0];
                    any = true;
                }
            }
            if (!any)
                continue;
            leadIndex[lead] = static_cast<std::int8_t>(pairs.size() / 256);
            pairs.insert(pairs.end(), row.begin(), row.end());
        }
        iconv_close(cd);
        for (int b = 0; b < 0x80; ++b)
            asciiLike[b] = single[b] == b;
    }

    void buildEncoding()
    {
        iconv_t cd = open("CP932", "UTF-16LE");
        unsigned char out[8];
        for (std::uint32_t cp = 0; cp < 0x10000; ++cp) {
            // Surrogates are no characters by themselves; they stay unmapped, so a character
            // beyond the BMP is encoded as two '?'.
            if (cp >= 0xD800 && cp < 0xE000)
                continue;
            const char16_t unit = static_cast<char16_t>(cp);
            const int n = convert(cd, reinterpret_cast<const char*>(&unit), 2,
                                  reinterpret_cast<char*>(out), sizeof out);
            if (n == 1)
                toBytes[cp] = out[0];
            else if (n == 2)
                toBytes[cp] = static_cast<std::uint16_t>(out[0] << 8 | out[1]);
        }
        iconv_close(cd);
        // Done after the loop so that the escape units override whatever iconv gave for these code
        // points.
        for (int b = 0x80; b < 0x100; ++b)
            toBytes[escapeBase + b] = static_cast<std::uint16_t>(b);
    }
};

const Tables& tables()
{
    // Built once, even when several threads call first. If the constructor throws, the next call
    // tries again.
    static const Tables instance;
    return instance;
}

// The number of bytes a unit takes (1 or 2) and the bytes themselves.
inline int bytesOf(const Tables& t, char16_t unit, char bytes[2])
{
    const std::uint16_t mapped = t.toBytes[unit];
    if (mapped == noMapping) {
        bytes[0] = '?';
        return 1;
    }
    if (mapped < 0x100) {
        bytes[0] = static_cast<char>(mapped);
        return 1;
    }
    bytes[0] = static_cast<char>(mapped >> 8);
    bytes[1] = static_cast<char>(mapped & 0xFF);
    return 2;
}

} // namespace

// Each step reads at least one byte and writes one unit, so out needs room for n units.
std::size_t decode(const unsigned char* in, std::size_t n, char16_t* out)
{
    const Tables& t = tables();
    char16_t* const start = out;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = in[i];
        if (b < 0x80 && t.asciiLike[b]) {
            *out++ = b;
            ++i;
            continue;
        }
        const int lead = t.leadIndex[b];
        // 0x82 0xA0 is one character, U+3042. If the pair has no mapping, or the lead byte is the
        // last byte, only the lead is escaped below and the next byte is decoded afresh.
        if (lead >= 0 && i + 1 < n) {
            const std::uint16_t unit = t.pairs[lead * 256 + in[i + 1]];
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
    // One unit per byte is the upper bound; the excess is cut off after decoding.
    QString text(bytes.size(), Qt::Uninitialized);
    const std::size_t n = decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                 reinterpret_cast<char16_t*>(text.data()));
    text.truncate(static_cast<qsizetype>(n));
    return text;
}

// Appends to out and keeps what it already holds.
void encode(QStringView text, QByteArray& out)
{
    const Tables& t = tables();
    out.reserve(out.size() + text.size() * 2);
    for (const QChar ch : text) {
        char bytes[2];
        // bytesOf fills the array while the arguments are evaluated, before append reads it.
        out.append(bytes, bytesOf(t, ch.unicode(), bytes));
    }
}

QByteArray encode(QStringView text)
{
    QByteArray out;
    encode(text, out);
    return out;
}

// Fills exactly width bytes, padded with spaces and without a terminator; text that does not fit
// is dropped.
void encodeField(QStringView text, char* field, std::size_t width)
{
    const Tables& t = tables();
    std::size_t used = 0;
    for (qsizetype i = 0; i < text.size() && used < width; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80 && t.asciiLike[unit]) {
            field[used++] = static_cast<char>(unit);
            continue;
        }
        char bytes[2];
        const int n = bytesOf(t, unit, bytes);
        field[used++] = bytes[0];
        // A two-byte character that begins in the field's last byte leaves only its first byte
        // there.
        if (n == 2 && used < width)
            field[used++] = bytes[1];
    }
    std::memset(field + used, ' ', width - used);
}

// Works on its own copy. Encode the original text, not this result, to get the bytes back.
QString displayText(QString text)
{
    for (QChar& ch : text) {
        if (isEscape(ch.unicode()))
            ch = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

} // namespace cp932
