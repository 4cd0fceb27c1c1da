#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// Reads the fields of comma-separated text as one stream, whatever lines
// they stand on. Each read returns nothing on a failure: the end of the
// text while a field is wanted, or a field that is not of the kind asked for.
class DelimitedTextReader
{
public:
    explicit DelimitedTextReader(QByteArray text) : m_text(std::move(text)) {}

    std::optional<QString> string();
    std::optional<double> single();
    std::optional<std::int32_t> int32();

private:
    struct Field
    {
        QByteArray text;
        bool quoted = false;
    };

    std::optional<Field> nextField();
    std::optional<double> number();
    bool atLineEnd() const;
    void skipDelimiter();

    QByteArray m_text;
    qsizetype m_pos = 0;
};
