#include "songdata/text/display_decoding.h"

#include "songdata/text/code_page_tables.h"
#include "songdata/text/cp932.h"
#include "songdata/text/exact_decoding.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The length of the leading run of ASCII bytes, looked at eight at a time:
// most fields are ASCII from end to end, or for a long way. Where the
// compiler counts bits, the first byte above 0x7F of a word is found from
// its lowest high bit (the first in memory, where the machine stores words
// low byte first), and the last bytes of a field are looked at as the word
// that ends it, whose first bytes are already known to be ASCII: a loading
// spent a tenth of its time going over such bytes one at a time.
std::size_t asciiPrefix(const unsigned char* in, std::size_t n)
{
    constexpr std::uint64_t highBits = 0x8080808080808080ull;
    std::size_t i = 0;
    std::uint64_t word;
    for (; i + 8 <= n; i += 8) {
        std::memcpy(&word, in + i, 8);
        if ((word & highBits) != 0) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            return i + std::size_t(__builtin_ctzll(word & highBits)) / 8;
#else
            break;
#endif
        }
    }
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (i < n && n >= 8) {
        std::memcpy(&word, in + n - 8, 8);
        const std::uint64_t high = word & highBits;
        return high == 0 ? n : n - 8 + std::size_t(__builtin_ctzll(high)) / 8;
    }
#endif
    while (i < n && in[i] < 0x80)
        ++i;
    return i;
}

// Copies the leading run of ASCII bytes and returns its length.
std::size_t copyAscii(const unsigned char* in, std::size_t n, char16_t* out)
{
    std::size_t i = 0;
    for (; i < n && in[i] < 0x80; ++i)
        out[i] = in[i];
    return i;
}

const codePage::DecodingTable* tableOf(ForeignEncoding foreign)
{
    switch (foreign) {
    case ForeignEncoding::Cp949:
        return &codePage::cp949Decoding;
    case ForeignEncoding::Gbk:
        return &codePage::gbkDecoding;
    case ForeignEncoding::None:
        break;
    }
    return nullptr;
}

// Whether bytes that start with a byte above 0x7F are worth trying as
// UTF-8. Most code page 932 text starts with a lead byte below 0xC2, which no
// UTF-8 sequence starts with: no need to try.
bool mayBeUtf8(const unsigned char* in, DisplayEncoding encoding)
{
    return encoding.recogniseUtf8 && in[0] >= 0xC2;
}

// Decodes bytes that start with a byte above 0x7F.
std::size_t decodeNonAscii(const unsigned char* in, std::size_t n, char16_t* out,
                           DisplayEncoding encoding)
{
    if (mayBeUtf8(in, encoding)) {
        const std::size_t units = exactDecoding::utf8(in, n, out);
        if (units != exactDecoding::notValid)
            return units;
    }
    if (const codePage::DecodingTable* table = tableOf(encoding.foreign)) {
        const std::size_t units = exactDecoding::doubleByte(*table, in, n, out);
        if (units != exactDecoding::notValid)
            return units;
    }
    return cp932::decode(in, n, out);
}

} // namespace

std::size_t decodeForDisplay(const char* bytes, std::size_t n, char16_t* out,
                             DisplayEncoding encoding)
{
    // ASCII means the same in every encoding here, so only the rest from the
    // first byte above 0x7F needs a choice.
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    const std::size_t ascii = copyAscii(in, n, out);
    if (ascii == n)
        return n;
    return ascii + decodeNonAscii(in + ascii, n - ascii, out + ascii, encoding);
}

bool shownAsCp932(const char* bytes, std::size_t n, DisplayEncoding encoding)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t ascii = asciiPrefix(in, n);
    if (ascii == n)
        return true;
    in += ascii;
    n -= ascii;
    // Text fields are short; the heap only for longer bytes.
    char16_t onStack[128];
    std::vector<char16_t> onHeap(n > std::size(onStack) ? n : 0);
    char16_t* const scratch = onHeap.empty() ? onStack : onHeap.data();
    if (mayBeUtf8(in, encoding) && exactDecoding::utf8(in, n, scratch) != exactDecoding::notValid)
        return false;
    const codePage::DecodingTable* table = tableOf(encoding.foreign);
    return !table || exactDecoding::doubleByte(*table, in, n, scratch) == exactDecoding::notValid;
}

QString decodeForDisplay(QByteArrayView bytes, DisplayEncoding encoding)
{
    QString text(bytes.size(), Qt::Uninitialized);
    const std::size_t n = decodeForDisplay(bytes.data(), std::size_t(bytes.size()),
                                           reinterpret_cast<char16_t*>(text.data()), encoding);
    text.truncate(qsizetype(n));
    return text;
}
