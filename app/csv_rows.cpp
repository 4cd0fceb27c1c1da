#include "app/csv_rows.h"

#include "songdata/field_text.h"
#include "songdata/parallel_for.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t rowsPerBlock = 8192;
// Room for the longest row: every text cell three bytes per byte, quoted
// with every quote doubled, plus the short cells and the separators.
constexpr std::size_t maxRowBytes = 2 * 3 * (50 + 30 + 30 + 100) + 2 * 100 + 64;

bool isSpecial(char c)
{
    return c == ',' || c == '"' || c == '\r' || c == '\n';
}

// Writes the UTF-8 text [begin, end) as one CSV field at out: quoted, with
// each quote doubled, when it holds a comma, a quote or a line break. UTF-8
// keeps these characters as single bytes that nothing else uses.
char* putField(const char* begin, const char* end, char* out)
{
    if (std::none_of(begin, end, isSpecial)) {
        std::memmove(out, begin, std::size_t(end - begin));
        return out + (end - begin);
    }
    *out++ = '"';
    for (const char* p = begin; p != end; ++p) {
        if (*p == '"')
            *out++ = '"';
        *out++ = *p;
    }
    *out++ = '"';
    return out;
}

bool isText(int column)
{
    return column == cell::Title || column == cell::Artist || column == cell::Genre ||
           column == cell::Location;
}

char* putCell(const SongList& list, std::size_t row, int column, char* out)
{
    char text[3 * SongList::maxCellLength];
    char* end = text;
    if (isText(column)) {
        const SongList::EncodedText field = list.encodedText(row, column);
        end = fieldUtf8(field.bytes, field.length, text, list.displayEncoding());
        end = std::fill_n(end, field.trailingSpaces, ' ');
    } else {
        // Numbers and the mark: ASCII only.
        char16_t units[SongList::maxCellLength];
        const int n = list.cellUnits(row, column, units);
        end = std::copy(units, units + n, text);
    }
    return putField(text, end, out);
}

void formatRows(const SongList& list, std::size_t begin, std::size_t end, std::string& out)
{
    out.clear();
    char line[maxRowBytes];
    for (std::size_t row = begin; row < end; ++row) {
        char* p = line;
        for (int column = 0; column < cell::Count; ++column) {
            if (column > 0)
                *p++ = ',';
            p = putCell(list, row, column, p);
        }
        *p++ = '\r';
        *p++ = '\n';
        out.append(line, std::size_t(p - line));
    }
}

} // namespace

bool writeCsvRows(const SongList& list, std::FILE* out)
{
    // Blocks of rows are formatted side by side, a batch at a time, and
    // written in their order: the same bytes whatever the number of threads.
    const std::size_t rows = list.recordCount();
    const std::size_t blocks = (rows + rowsPerBlock - 1) / rowsPerBlock;
    const std::size_t perBatch = 2 * workerCount();
    std::vector<std::string> texts(std::min(blocks, perBatch));
    for (std::size_t first = 0; first < blocks; first += perBatch) {
        const std::size_t count = std::min(perBatch, blocks - first);
        parallelFor(count, 1, [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t b = begin; b < end; ++b) {
                const std::size_t block = first + b;
                formatRows(list, block * rowsPerBlock, std::min(rows, (block + 1) * rowsPerBlock),
                           texts[b]);
            }
        });
        for (std::size_t b = 0; b < count; ++b) {
            if (std::fwrite(texts[b].data(), 1, texts[b].size(), out) != texts[b].size())
                return false;
        }
    }
    return std::fflush(out) == 0;
}

bool writeCsvRecord(const QStringList& fields, std::FILE* out)
{
    std::string record;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            record.push_back(',');
        const QByteArray text = fields[i].toUtf8();
        std::string field(2 * std::size_t(text.size()) + 2, '\0');
        char* end = putField(text.constData(), text.constData() + text.size(), field.data());
        record.append(field.data(), std::size_t(end - field.data()));
    }
    record.append("\r\n");
    return std::fwrite(record.data(), 1, record.size(), out) == record.size();
}
