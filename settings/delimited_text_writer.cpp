/*
 * Builds comma-separated lines in a byte buffer. Each value method calls separate() first, which
 * puts a comma before any field but the first of a line, then appends its text: strings as quoted
 * CP932, numbers bare. endLine() must close a line, as it also resets that comma state.
 */
#include "settings/delimited_text_writer.h"

#include "songdata/text/cp932.h"

#include <cmath>

QString singleText(float value)
{
    // 'g' with 7 digits drops trailing zeros and the point by itself.
    return QString::number(double(value), 'g', 7);
}

QString fixed4Text(double value)
{
    QString text = QString::number(std::nearbyint(value * 10000.0) / 10000.0, 'f', 4);
    // Four decimals guarantee a point in a finite value, so whole-number zeros survive: 100 goes
    // from "100.0000" through "100." to "100".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // A tiny negative such as -0.00001 rounds to negative zero, which may be left here as "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

void DelimitedTextWriter::separate()
{
    if (m_lineStarted)
        m_bytes.append(',');
    m_lineStarted = true;
}

DelimitedTextWriter& DelimitedTextWriter::string(const QString& text)
{
    separate();
    m_bytes.append('"');
    cp932::encode(text, m_bytes);
    m_bytes.append('"');
    return *this;
}

DelimitedTextWriter& DelimitedTextWriter::int16(std::int16_t value)
{
    separate();
    m_bytes.append(QByteArray::number(value));
    return *this;
}

DelimitedTextWriter& DelimitedTextWriter::int32(std::int32_t value)
{
    separate();
    m_bytes.append(QByteArray::number(value));
    return *this;
}

DelimitedTextWriter& DelimitedTextWriter::single(float value)
{
    separate();
    m_bytes.append(singleText(value).toLatin1());
    return *this;
}

DelimitedTextWriter& DelimitedTextWriter::fixed4(double value)
{
    separate();
    m_bytes.append(fixed4Text(value).toLatin1());
    return *this;
}

DelimitedTextWriter& DelimitedTextWriter::endLine()
{
    m_bytes.append("\r\n");
    m_lineStarted = false;
    return *this;
}
