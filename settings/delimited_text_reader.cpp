#include "settings/delimited_text_reader.h"

#include "songdata/text/cp932.h"
#include "songdata/compare/decimal_scan.h"
#include "songdata/compare/radix_scan.h"

#include <cfloat>
#include <cmath>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A whole field as a number: an optional sign, digits with at most one
// point (".5" and "5." included), an optional exponent; or &H / &O digits.
// Anything else in the field, a number followed by letters included, does
// not convert. An empty field is 0.
std::optional<double> fieldNumber(const QByteArray& field)
{
    const QByteArray s = field.trimmed();
    if (s.isEmpty())
        return 0.0;
    const std::string_view text(s.constData(), std::size_t(s.size()));
    if (const RadixScan radix = scanRadix(text); radix.prefixed) {
        if (radix.digits == 0 || radix.end != text.size() || !radix.fitsWhole)
            return std::nullopt;
        return double(radix.whole);
    }
    const DecimalScan scan = scanDecimal(text);
    if (scan.digits == 0 || scan.end != text.size())
        return std::nullopt;
    const double value = decimalValue(text);
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

bool DelimitedTextReader::atLineEnd() const
{
    return m_pos < m_text.size() && (m_text[m_pos] == '\r' || m_text[m_pos] == '\n');
}

void DelimitedTextReader::skipDelimiter()
{
    if (m_pos >= m_text.size())
        return;
    if (m_text[m_pos] == ',') {
        ++m_pos;
        return;
    }
    // CR LF, and a bare CR or LF as well, end a line.
    if (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n')
        ++m_pos;
    ++m_pos;
}

std::optional<DelimitedTextReader::Field> DelimitedTextReader::nextField()
{
    while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
        ++m_pos;
    if (m_pos >= m_text.size())
        return std::nullopt;

    Field field;
    if (m_text[m_pos] == '"') {
        const qsizetype close = m_text.indexOf('"', m_pos + 1);
        if (close < 0)
            return std::nullopt; // an unclosed quote runs to the end: no field
        field.text = m_text.mid(m_pos + 1, close - m_pos - 1);
        field.quoted = true;
        m_pos = close + 1;
        // Whatever stands between the closing quote and the next delimiter
        // belongs to no field and is passed over.
        while (m_pos < m_text.size() && m_text[m_pos] != ',' && !atLineEnd())
            ++m_pos;
    } else {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != ',' && !atLineEnd())
            ++m_pos;
        field.text = m_text.mid(start, m_pos - start);
        while (!field.text.isEmpty() && isBlank(field.text.back()))
            field.text.chop(1);
    }
    skipDelimiter();
    return field;
}

std::optional<QString> DelimitedTextReader::string()
{
    const auto field = nextField();
    if (!field)
        return std::nullopt;
    return cp932::decode(field->text);
}

std::optional<double> DelimitedTextReader::number()
{
    const auto field = nextField();
    if (!field)
        return std::nullopt;
    return fieldNumber(field->text);
}

std::optional<double> DelimitedTextReader::single()
{
    const auto value = number();
    if (!value || std::fabs(*value) > FLT_MAX)
        return std::nullopt;
    return double(float(*value));
}

std::optional<std::int32_t> DelimitedTextReader::int32()
{
    const auto value = number();
    if (!value)
        return std::nullopt;
    // A fraction rounds to the nearest whole number, halves to the even one.
    const double whole = std::nearbyint(*value);
    if (whole < -2147483648.0 || whole > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int32_t>(whole);
}
