#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Comma-separated lines as the settings file and the jukebox list's
// preliminary lines hold them: one line per write, items joined by single
// commas, CR LF at the end; strings between double quotes, unescaped, in
// code page 932; numbers in plain decimal with "." whatever the locale.
class DelimitedTextWriter
{
public:
    DelimitedTextWriter& string(const QString& text);
    DelimitedTextWriter& int16(std::int16_t value);
    DelimitedTextWriter& int32(std::int32_t value);
    // Shortest form of at most 7 significant digits; whole values without a point.
    DelimitedTextWriter& single(float value);
    // Four decimal places, with trailing zeros and a trailing point dropped.
    DelimitedTextWriter& fixed4(double value);
    DelimitedTextWriter& endLine();

    const QByteArray& bytes() const { return m_bytes; }

private:
    void separate();

    QByteArray m_bytes;
    bool m_lineStarted = false;
};

QString singleText(float value);
QString fixed4Text(double value);
