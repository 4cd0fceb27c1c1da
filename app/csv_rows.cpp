#include "app/csv_rows.h"

#include "songdata/cp932.h"

#include <string>

namespace {

void appendUtf8(char16_t unit, std::string& out)
{
    if (cp932::isEscape(unit) || (unit >= 0xD800 && unit < 0xE000))
        unit = 0xFFFD; // no lone surrogate reaches UTF-8
    if (unit < 0x80) {
        out.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
        out.push_back(static_cast<char>(0xC0 | unit >> 6));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | unit >> 12));
        out.push_back(static_cast<char>(0x80 | (unit >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
}

bool needsQuotes(const char16_t* units, int n)
{
    for (int i = 0; i < n; ++i) {
        const char16_t u = units[i];
        if (u == ',' || u == '"' || u == '\r' || u == '\n')
            return true;
    }
    return false;
}

void appendField(const char16_t* units, int n, std::string& out)
{
    const bool quoted = needsQuotes(units, n);
    if (quoted)
        out.push_back('"');
    for (int i = 0; i < n; ++i) {
        if (units[i] == '"')
            out.push_back('"');
        appendUtf8(units[i], out);
    }
    if (quoted)
        out.push_back('"');
}

} // namespace

bool writeCsvRows(const SongList& list, std::FILE* out)
{
    constexpr std::size_t flushAt = 1 << 20;
    std::string buffer;
    buffer.reserve(flushAt + 4096);
    char16_t units[SongList::maxCellLength];
    for (std::size_t row = 0; row < list.recordCount(); ++row) {
        for (int column = 0; column < cell::Count; ++column) {
            if (column > 0)
                buffer.push_back(',');
            appendField(units, list.cellUnits(row, column, units), buffer);
        }
        buffer.append("\r\n");
        if (buffer.size() >= flushAt) {
            if (std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size())
                return false;
            buffer.clear();
        }
    }
    if (std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size())
        return false;
    return std::fflush(out) == 0;
}

bool writeCsvRecord(const QStringList& fields, std::FILE* out)
{
    std::string record;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            record.push_back(',');
        appendField(reinterpret_cast<const char16_t*>(fields[i].utf16()), int(fields[i].size()),
                    record);
    }
    record.append("\r\n");
    return std::fwrite(record.data(), 1, record.size(), out) == record.size();
}
