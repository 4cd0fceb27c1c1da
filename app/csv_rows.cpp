#include "app/csv_rows.h"

#include "songdata/list/record_fields.h"
#include "songdata/parallel/parallel_for.h"
#include "songdata/text/field_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t rowsPerBlock = 8192;
constexpr std::size_t typicalRowBytes = 160;
// Room for the longest row: every text cell three bytes per byte, quoted
// with every quote doubled, plus the short cells and the separators.
constexpr std::size_t maxRowBytes = 2 * 3 * (50 + 30 + 30 + 100) + 2 * 100 + 64;

bool isSpecial(char c)
{
    return c == ',' || c == '"' || c == '\r' || c == '\n';
}

// Whether the eight bytes at p hold a comma, a quote or a line break: each
// is looked for in all eight at once (a byte that matches becomes zero).
bool holdsSpecial(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    return (hasZero(word ^ (ones * ',')) | hasZero(word ^ (ones * '"')) |
            hasZero(word ^ (ones * '\r')) | hasZero(word ^ (ones * '\n'))) != 0;
}

#if defined(__SSE2__) || defined(_M_X64)
// The same for the sixteen bytes at p, in four compares.
bool holdsSpecial16(const char* p)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')),
                                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))),
                                      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
    return _mm_movemask_epi8(hits) != 0;
}
#endif

// Every cell is looked at: whole blocks of bytes, the last block reaching
// back over bytes already looked at rather than going byte by byte.
bool anySpecial(const char* begin, const char* end)
{
    const std::ptrdiff_t n = end - begin;
#if defined(__SSE2__) || defined(_M_X64)
    if (n >= 16) {
        for (const char* p = begin; end - p > 16; p += 16)
            if (holdsSpecial16(p))
                return true;
        return holdsSpecial16(end - 16);
    }
#endif
    if (n >= 8) {
        for (const char* p = begin; end - p > 8; p += 8)
            if (holdsSpecial(p))
                return true;
        return holdsSpecial(end - 8);
    }
    return std::any_of(begin, end, isSpecial);
}

// Writes the UTF-8 text [begin, end) as one CSV field at out: quoted, with
// each quote doubled, when it holds a comma, a quote or a line break. UTF-8
// keeps these characters as single bytes that nothing else uses.
char* putField(const char* begin, const char* end, char* out)
{
    if (!anySpecial(begin, end)) {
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

// The text cell's UTF-8 goes straight to out; only a field that needs
// quoting is written a second time, quoted, from a copy.
char* putText(const char* bytes, int length, int trailingSpaces, DisplayEncoding shown, char* out)
{
    char* end = fieldUtf8(bytes, length, out, shown);
    end = std::fill_n(end, trailingSpaces, ' ');
    if (!anySpecial(out, end))
        return end;
    char text[3 * SongList::maxCellLength];
    const char* const textEnd = std::copy(out, end, text);
    return putField(text, textEnd, out);
}

char* putCell(const SongList& list, std::size_t row, int column, char* out)
{
    if (!cell::isText(column)) {
        // Numbers and the mark: digits, spaces, a sign, "on" or "off",
        // never anything a field is quoted for.
        char16_t units[SongList::maxCellLength];
        const int n = list.cellUnits(row, column, units);
        return std::copy(units, units + n, out);
    }
    const SongList::EncodedText field = list.encodedText(row, column);
    const DisplayEncoding shown = list.textShownAsCp932(row, list.displayEncoding())
                                      ? codePage932Only
                                      : list.displayEncoding();
    return putText(field.bytes, field.length, field.trailingSpaces, shown, out);
}

// The same cell straight from the record it would be loaded from: each text
// field shown as the list would show it, which the list only works out
// once per row.
char* putRecordCell(const char* record, int column, DisplayEncoding shown, char* out)
{
    if (!cell::isText(column))
        return recordNumberCell(record, column, out);
    const RecordField field = recordField(record, column);
    return putText(field.bytes, field.length, field.trailingSpaces, shown, out);
}

// Each part appends to a string of its own on its own thread's stack, taken
// over from the part's room and given back at the end: the rooms sit side
// by side in a vector, and appending to them in place made every row's
// append wait for the cache line their sizes share with the other cores.
void formatRecords(const char* records, std::size_t count, DisplayEncoding shown, std::string& text)
{
    std::string out;
    out.swap(text);
    char line[maxRowBytes];
    for (std::size_t r = 0; r < count; ++r) {
        const char* const record = records + r * std::size_t(recordLayout::size);
        char* p = line;
        for (int column = 0; column < cell::Count; ++column) {
            if (column > 0)
                *p++ = ',';
            p = putRecordCell(record, column, shown, p);
        }
        *p++ = '\r';
        *p++ = '\n';
        out.append(line, std::size_t(p - line));
    }
    out.swap(text);
}

// Appends to a string of its own, as formatRecords does.
void formatRows(const SongList& list, std::size_t begin, std::size_t end, std::string& text)
{
    std::string out;
    out.swap(text);
    out.clear();
    out.reserve((end - begin) * typicalRowBytes);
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
    out.swap(text);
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
        parallelFor(count, 1, [&](std::size_t begin, std::size_t end) {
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

CsvRecordWriter::CsvRecordWriter(DisplayEncoding shown, std::FILE* out) : m_shown(shown), m_out(out)
{}

bool CsvRecordWriter::write(const char* records, std::size_t count)
{
    return streamRun(*this, records, count);
}

void CsvRecordWriter::prepare(std::size_t slots)
{
    // More cores than the last time add rooms.
    if (m_parts.size() < slots)
        m_parts.resize(slots);
}

void CsvRecordWriter::start(std::size_t slot, std::size_t records)
{
    // A part's first chunk takes its room at once, for rows of about the
    // length most databases give (124-144 bytes on the benchmarks' data):
    // growing by doubling copied each part's text several times into fresh
    // pages, and made the first run three times as slow as the others.
    std::string& text = m_parts[slot];
    text.clear();
    text.reserve(records * typicalRowBytes);
}

bool CsvRecordWriter::add(std::size_t slot, const char* records, std::size_t count)
{
    formatRecords(records, count, m_shown, m_parts[slot]);
    return true;
}

bool CsvRecordWriter::emit(std::size_t slot)
{
    const std::string& text = m_parts[slot];
    return std::fwrite(text.data(), 1, text.size(), m_out) == text.size();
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
