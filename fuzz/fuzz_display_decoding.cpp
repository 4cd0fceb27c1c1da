// Any bytes as a text field shown in each display encoding: the options
// byte's encoding (fuzz_rows.h) and the others, then the bytes, which also
// fill a record's four text fields, split at 0x1F.
//
// Checked, for each encoding:
//  - UTF-8 recognised, the bytes valid UTF-8 (as Qt's decoder reads it)
//    holding a character beyond ASCII: the text is Qt's UTF-8 decoding;
//  - otherwise, with a foreign encoding chosen, the bytes valid in it: no
//    byte is escaped and every byte or pair gives one unit;
//  - otherwise: code page 932 as cp932::decode gives it;
//  - shownAsCp932 says so exactly when the code page 932 rule applied;
//  - ASCII bytes read as Latin-1 whatever the choice;
//  - the list's cells and its UTF-8 output (decodeField, fieldUtf8) agree
//    with decodeForDisplay.
#include "fuzz_rows.h"
#include "songdata/text/cp932.h"
#include "songdata/text/field_text.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr DisplayEncoding encodings[] = {
    {false, ForeignEncoding::None}, {true, ForeignEncoding::None}, {false, ForeignEncoding::Cp949},
    {true, ForeignEncoding::Cp949}, {false, ForeignEncoding::Gbk}, {true, ForeignEncoding::Gbk},
};

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
}

std::optional<QString> validUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool anyEscape(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return cp932::isEscape(c.unicode()); });
}

void checkField(QByteArrayView bytes, DisplayEncoding shown)
{
    const QString text = decodeForDisplay(bytes, shown);
    std::vector<char16_t> units(std::size_t(bytes.size()) + 1);
    const std::size_t n =
        decodeForDisplay(bytes.data(), std::size_t(bytes.size()), units.data(), shown);
    if (QStringView(units.data(), qsizetype(n)) != text)
        std::abort();
    const QString asCp932 = cp932::decode(bytes);
    const bool cp932Rule = shownAsCp932(bytes.data(), std::size_t(bytes.size()), shown);

    const auto utf8 = validUtf8(bytes);
    if (shown.recogniseUtf8 && utf8 && !isAscii(bytes)) {
        if (cp932Rule || text != *utf8)
            std::abort();
    } else if (cp932Rule) {
        if (text != asCp932)
            std::abort();
    } else {
        // A foreign decoding, which only a choice can bring.
        if (shown.foreign == ForeignEncoding::None || isAscii(bytes) || anyEscape(text) ||
            text.size() > bytes.size() || text.size() * 2 < bytes.size())
            std::abort();
    }
    if (isAscii(bytes) && text != QString::fromLatin1(bytes))
        std::abort();

    if (bytes.size() <= SongList::maxCellLength) {
        char16_t field[SongList::maxCellLength];
        const int m = decodeField(bytes.data(), int(bytes.size()), field, shown);
        if (QStringView(field, m) != text)
            std::abort();
        std::vector<char> out(3 * std::size_t(bytes.size()) + 1);
        char* const outEnd = fieldUtf8(bytes.data(), int(bytes.size()), out.data(), shown);
        if (QByteArrayView(out.data(), outEnd - out.data()) != cp932::displayText(text).toUtf8())
            std::abort();
    }
}

// The list shows each text field as decodeForDisplay shows its bytes.
void checkList(const unsigned char* data, std::size_t size, DisplayEncoding shown)
{
    const std::vector<RecordBytes> records = fuzzRows::recordsOf(0, data, size);
    SongList list = fuzzRows::listOf(records, shown);
    for (std::size_t row = 0; row < list.recordCount(); ++row) {
        for (const int column : {cell::Title, cell::Artist, cell::Genre, cell::Location}) {
            const SongList::EncodedText field = list.encodedText(row, column);
            const QString expected =
                decodeForDisplay(QByteArrayView(field.bytes, field.length), shown) +
                QString(field.trailingSpaces, u' ');
            if (list.cell(row, column) != expected ||
                list.fieldBytes(row, column) != QByteArrayView(field.bytes, field.length))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const DisplayEncoding chosen = fuzzRows::encodingOf(data[0]);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    for (const DisplayEncoding shown : encodings)
        checkField(bytes, shown);
    checkList(data + 1, size - 1, chosen);
    return 0;
}
