#include "songdata/tables/document_encoding.h"

#include "songdata/text/cp932.h"

#include <QList>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

namespace {

bool namesCodePage932(QByteArrayView charset)
{
    for (const char* name : {"shift_jis", "shift-jis", "sjis", "x-sjis", "ms_kanji", "csshiftjis",
                             "windows-31j", "cp932", "ms932"}) {
        if (charset.compare(QByteArrayView(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// What a server names when it was told nothing of the document: Latin-1
// (Apache's default charset, HTTP's old default for text) or ASCII (MIME's).
// A table's titles are Japanese, so a document so named that is not UTF-8
// is read as if nothing were named.
bool namesServerDefault(QByteArrayView charset)
{
    for (const char* name : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1",
                             "us-ascii", "ascii"}) {
        if (charset.compare(QByteArrayView(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool namesUtf8(QByteArrayView charset)
{
    return charset.compare("utf-8", Qt::CaseInsensitive) == 0 ||
           charset.compare("utf8", Qt::CaseInsensitive) == 0;
}

QByteArray fromCodePage932(QByteArrayView bytes)
{
    return cp932::displayText(cp932::decode(bytes)).toUtf8();
}

QByteArray decoded(QStringDecoder& decoder, QByteArrayView bytes)
{
    const QString text = decoder.decode(bytes);
    return text.toUtf8();
}

// How far bytes read as UTF-8: all of it, most of it (a stray byte or two
// in a UTF-8 document, each a U+FFFD), or hardly (another encoding, whose
// every character beyond ASCII breaks UTF-8's rules).
enum class Utf8Reading { Valid, Mostly, Not };

Utf8Reading readAsUtf8(QByteArrayView bytes)
{
    // Decoded a piece at a time, each cut before a character's first byte,
    // so that a document of 64 MB takes no copy of its size.
    constexpr qsizetype pieceBytes = 1 << 20;
    bool valid = true;
    qsizetype beyondAscii = 0;
    qsizetype replaced = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = std::min(at + pieceBytes, bytes.size());
        for (int back = 0; back < 3 && end < bytes.size() && end > at + 1 &&
                           (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80;
             ++back)
            --end;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes.sliced(at, end - at));
        valid = valid && !decoder.hasError();
        for (const QChar c : text) {
            beyondAscii += c.unicode() >= 0x80 ? 1 : 0;
            replaced += c == QChar::ReplacementCharacter ? 1 : 0;
        }
        at = end;
    }
    if (valid)
        return Utf8Reading::Valid;
    return replaced * 10 <= beyondAscii ? Utf8Reading::Mostly : Utf8Reading::Not;
}

// A JSON document or a page starts with an ASCII character, so UTF-16
// without a byte order mark shows as a zero byte beside the first one.
std::optional<QStringDecoder::Encoding> utf16ByZeros(QByteArrayView bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return std::nullopt;
    const auto a = static_cast<unsigned char>(bytes[0]);
    const auto b = static_cast<unsigned char>(bytes[1]);
    if (a != 0 && a < 0x80 && b == 0)
        return QStringDecoder::Utf16LE;
    if (a == 0 && b != 0 && b < 0x80)
        return QStringDecoder::Utf16BE;
    return std::nullopt;
}

} // namespace

QByteArray documentUtf8(const QByteArray& bytes, QByteArrayView charset)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                            : QStringDecoder::Utf16BE);
        return decoded(decoder, QByteArrayView(bytes).sliced(2));
    }
    if (const auto utf16 = utf16ByZeros(bytes)) {
        QStringDecoder decoder(*utf16);
        return decoded(decoder, bytes);
    }
    // Valid UTF-8 is taken as such whatever the server says: servers name
    // ISO-8859-1 by default, and JSON is UTF-8.
    const Utf8Reading utf8 = readAsUtf8(bytes);
    if (utf8 == Utf8Reading::Valid)
        return bytes;
    if (!charset.isEmpty() && !namesCodePage932(charset) && !namesUtf8(charset) &&
        !namesServerDefault(charset)) {
        const QByteArray name = charset.toByteArray();
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoded(decoder, bytes);
    }
    // A UTF-8 document with a stray byte keeps its text, that byte shown as
    // U+FFFD, rather than all of it read as Shift_JIS.
    if (utf8 == Utf8Reading::Mostly || namesUtf8(charset)) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        return decoded(decoder, bytes);
    }
    return fromCodePage932(bytes);
}

QByteArray contentTypeCharset(QByteArrayView contentType)
{
    const QList<QByteArray> parts = contentType.toByteArray().split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        const qsizetype equals = part.indexOf('=');
        if (equals < 0 || part.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value.trimmed();
    }
    return {};
}
