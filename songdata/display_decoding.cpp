#include "songdata/display_decoding.h"

#include "songdata/code_page_tables.h"
#include "songdata/cp932.h"
#include "songdata/exact_decoding.h"

namespace {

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

// Decodes bytes that start with a byte above 0x7F.
std::size_t decodeNonAscii(const unsigned char* in, std::size_t n, char16_t* out,
                           DisplayEncoding encoding)
{
    // Most code page 932 text starts with a lead byte below 0xC2, which no
    // UTF-8 sequence starts with: no need to try.
    if (encoding.recogniseUtf8 && in[0] >= 0xC2) {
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

QString decodeForDisplay(QByteArrayView bytes, DisplayEncoding encoding)
{
    QString text(bytes.size(), Qt::Uninitialized);
    const std::size_t n = decodeForDisplay(bytes.data(), std::size_t(bytes.size()),
                                           reinterpret_cast<char16_t*>(text.data()), encoding);
    text.truncate(qsizetype(n));
    return text;
}
