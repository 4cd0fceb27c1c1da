#include "songdata/list/song_list.h"

#include "songdata/compare/parse_leading_number.h"
#include "songdata/list/record_fields.h"
#include "songdata/parallel/parallel_for.h"
#include "songdata/text/field_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

using namespace recordLayout;

namespace {

std::uint32_t littleEndian32(const unsigned char* b)
{
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

float bpmOfBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int writeDecimal(unsigned value, char16_t* out)
{
    char16_t digits[3];
    int n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    return n;
}

int writeThreeCharacters(unsigned value, char16_t* out)
{
    char16_t digits[3];
    const int n = writeDecimal(value, digits);
    for (int i = 0; i < 3 - n; ++i)
        out[i] = u' ';
    std::copy(digits, digits + n, out + 3 - n);
    return 3;
}

int writeLatin1(const char* text, int length, char16_t* out)
{
    for (int i = 0; i < length; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    return length;
}

// The tempo as the export writes it: what its cell reads as.
float exportedBpm(float bpm)
{
    // The cell holds the whole part itself from -99 to 999 (as 0 for minus
    // zero); past that it holds only some of its characters.
    const float whole = std::floor(bpm);
    if (whole >= -99.0f && whole <= 999.0f)
        return whole + 0.0f;
    char16_t units[3];
    const int n = writeLatin1(bpmCell(bpm).data(), 3, units);
    return static_cast<float>(parseLeadingNumber(QStringView(units, n)));
}

// Where the system backs memory with 2 MB pages unasked, writing any byte of
// the room a load's chunk takes for its text would make the whole of that
// room resident: the pages of [begin, end) are asked to stay small.
void keepPagesSmall(const char* begin, const char* end)
{
#ifdef Q_OS_LINUX
    constexpr std::uintptr_t page = 4096;
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    const auto last = reinterpret_cast<std::uintptr_t>(end) / page * page;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_NOHUGEPAGE);
#else
    (void)begin;
    (void)end;
#endif
}

void putField(const char* bytes, int length, char* field, int width)
{
    // A list of blank rows holds no text at all, and then bytes is null.
    if (length > 0)
        std::memcpy(field, bytes, std::size_t(length));
    std::memset(field + length, ' ', std::size_t(width - length));
}

} // namespace

SongList::SongList(const SongList& other)
    : m_rows(other.m_rows), m_storedAt(other.m_storedAt), m_shownAt(other.m_shownAt),
      m_unwritten(other.m_unwritten), m_expectedRows(other.m_expectedRows), m_shown(other.m_shown)
{
    resizeUnset(m_text, other.m_text.size());
    if (!m_unwritten.empty())
        keepPagesSmall(m_text.data(), m_text.data() + m_text.size());
    other.copyWrittenText(m_text.data());
}

SongList& SongList::operator=(const SongList& other)
{
    if (this != &other) {
        SongList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void SongList::clear()
{
    // Give the memory back: a new database may be much smaller.
    UnsetVector<PackedRow>().swap(m_rows);
    UnsetVector<char>().swap(m_text);
    std::vector<std::uint32_t>().swap(m_storedAt);
    UnsetVector<std::uint32_t>().swap(m_shownAt);
    std::vector<Unwritten>().swap(m_unwritten);
    m_expectedRows = 0;
}

void SongList::removeRows()
{
    m_rows.clear();
    m_text.clear();
    m_storedAt.clear();
    m_shownAt.clear();
    m_unwritten.clear();
    m_expectedRows = 0;
}

void SongList::reserve(std::size_t rows, std::size_t textBytes)
{
    reserveUnset(m_rows, rows);
    reserveText(textBytes);
}

std::size_t SongList::textBytes() const
{
    std::size_t bytes = m_text.size();
    for (const Unwritten& room : m_unwritten)
        bytes -= room.end - room.begin;
    return bytes;
}

void SongList::copyWrittenText(char* out) const
{
    std::size_t from = 0;
    const auto copyTo = [&](std::size_t end) {
        if (end > from)
            std::memcpy(out + from, m_text.data() + from, end - from);
    };
    for (const Unwritten& room : m_unwritten) {
        copyTo(room.begin);
        from = room.end;
    }
    copyTo(m_text.size());
}

void SongList::reserveText(std::size_t capacity)
{
    if (capacity <= m_text.capacity())
        return;
    UnsetVector<char> grown;
    grown.reserve(capacity);
    grown.resize(m_text.size());
    if (!m_unwritten.empty())
        keepPagesSmall(grown.data(), grown.data() + grown.capacity());
    copyWrittenText(grown.data());
    m_text.swap(grown);
}

void SongList::resizeText(std::size_t size)
{
    if (size > m_text.capacity())
        reserveText(std::max(size, 2 * m_text.capacity()));
    m_text.resize(size);
}

void SongList::expectRows(std::size_t rows)
{
    reserveUnset(m_rows, rows);
    m_expectedRows = rows;
}

void SongList::reserveExpectedText(std::size_t firstRow, std::size_t rows, std::size_t textEnd)
{
    const std::size_t expected = std::exchange(m_expectedRows, 0);
    const std::size_t firstText = m_text.size();
    if (expected <= firstRow + rows || rows == 0)
        return;
    // A few percent over what these rows' text says, so that rows of
    // longer text further on seldom make the room grow.
    const double bytesPerRow = double(textEnd - firstText) / double(rows);
    const double rest = bytesPerRow * 1.05 * double(expected - firstRow - rows);
    reserveText(textEnd + static_cast<std::size_t>(rest) + 4096);
}

void SongList::takeTextRoom(std::size_t firstRow, std::size_t rows,
                            std::vector<std::size_t>& partStart)
{
    partStart[0] = m_text.size();
    for (std::size_t p = 1; p < partStart.size(); ++p)
        partStart[p] += partStart[p - 1];
    if (m_expectedRows > 0)
        reserveExpectedText(firstRow, rows, partStart.back());
    resizeText(partStart.back());
}

void SongList::append(const SongRecord& record)
{
    const RecordBytes bytes = encodeRecord(record);
    appendEncoded(bytes.data());
}

SongList::PackedRow SongList::pack(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    const RecordField title = recordField(bytes, cell::Title);
    const RecordField artist = recordField(bytes, cell::Artist);
    const RecordField genre = recordField(bytes, cell::Genre);
    const RecordField location = recordField(bytes, cell::Location);

    PackedRow row;
    row.setText(0);
    row.titleLength = static_cast<std::uint8_t>(title.length);
    row.titleTrailingSpaces = static_cast<std::uint8_t>(title.trailingSpaces);
    row.artistLength = static_cast<std::uint8_t>(artist.length);
    row.genreLength = static_cast<std::uint8_t>(genre.length);
    row.locationLength = static_cast<std::uint8_t>(location.length);
    row.level = b[levelOffset];
    row.rank = b[rankOffset];
    row.bmp = b[bmpOffset];
    row.midi = b[midiOffset];
    row.player = b[playerOffset];
    row.artistLead = static_cast<std::uint8_t>(artist.lead);
    row.genreLead = static_cast<std::uint8_t>(genre.lead);
    row.locationLead = static_cast<std::uint8_t>(location.lead);
    row.bpmBits = littleEndian32(b + bpmOffset);
    row.marked = false;
    row.holdsUtf8 = false;
    constexpr DisplayEncoding utf8Recognised{true, ForeignEncoding::None};
    for (const RecordField& field : {title, artist, genre, location})
        row.holdsUtf8 =
            row.holdsUtf8 || !shownAsCp932(field.bytes, std::size_t(field.length), utf8Recognised);
    return row;
}

char* SongList::copyText(const char* bytes, const PackedRow& row, char* out)
{
    // A list of blank rows has no text at all, and then out is null.
    const auto copy = [&out](const char* field, int lead, int length) {
        if (length > 0)
            std::memcpy(out, field + lead, std::size_t(length));
        out += length;
    };
    copy(bytes + titleOffset, 0, row.titleLength); // a title keeps its leading spaces
    copy(bytes + artistOffset, row.artistLead, row.artistLength);
    copy(bytes + genreOffset, row.genreLead, row.genreLength);
    copy(bytes + locationOffset, row.locationLead, row.locationLength);
    return out;
}

char* SongList::copyTextWide(const char* bytes, const PackedRow& row, char* out)
{
    // Each field is copied at its full width, a copy of known size with no
    // call, and the next field goes where its text ends, over the rest. The
    // last copy ends at most maxTextBytes past out, since the first three
    // fields together are at most 110 bytes. A field's copy reads no more
    // than its record: only a location with spaces before it would, and it
    // is copied as long as it is.
    std::memcpy(out, bytes + titleOffset, titleWidth);
    out += row.titleLength;
    std::memcpy(out, bytes + artistOffset + row.artistLead, artistWidth);
    out += row.artistLength;
    std::memcpy(out, bytes + genreOffset + row.genreLead, genreWidth);
    out += row.genreLength;
    if (row.locationLead == 0)
        std::memcpy(out, bytes + locationOffset, locationWidth);
    else if (row.locationLength > 0)
        std::memcpy(out, bytes + locationOffset + row.locationLead, row.locationLength);
    return out + row.locationLength;
}

void SongList::appendEncoded(const char* bytes)
{
    PackedRow row = pack(bytes);
    const std::size_t at = m_text.size();
    resizeText(at + std::size_t(row.textLength()));
    row.setText(at);
    copyText(bytes, row, m_text.data() + at);
    try {
        m_rows.push_back(row);
    } catch (...) {
        m_text.resize(at);
        throw;
    }
    showAppendedLast(m_rows.size() - 1, at);
}

void SongList::appendEncodedRecords(const char* records, std::size_t count)
{
    // Two passes over the records, each on every core in the same parts:
    // the first makes the rows in their places and measures each part's
    // text, the second copies the text to where its part's text starts.
    // Nothing is packed twice or joined afterwards, and the list is the
    // same as one row at a time.
    constexpr std::size_t rowsPerPart = 4096;
    const auto record = [records](std::size_t r) {
        return records + r * std::size_t(recordLayout::size);
    };
    const std::size_t firstRow = m_rows.size();
    const std::size_t firstText = m_text.size();
    const Parts parts(count, rowsPerPart);
    std::vector<std::size_t> partStart(parts.size() + 1, 0);
    try {
        resizeUnset(m_rows, firstRow + count);
        parallelFor(parts, [&](std::size_t p, std::size_t begin, std::size_t end) {
            std::size_t bytes = 0;
            for (std::size_t r = begin; r < end; ++r) {
                const PackedRow row = pack(record(r));
                m_rows[firstRow + r] = row;
                bytes += std::size_t(row.textLength());
            }
            partStart[p + 1] = bytes;
        });
        takeTextRoom(firstRow, count, partStart);
    } catch (...) {
        m_rows.resize(firstRow);
        throw;
    }
    parallelFor(parts, [&](std::size_t p, std::size_t begin, std::size_t end) {
        char* const text = m_text.data();
        char* out = text + partStart[p];
        for (std::size_t r = begin; r < end; ++r) {
            PackedRow& row = m_rows[firstRow + r];
            row.setText(std::uint64_t(out - text));
            out = copyText(record(r), row, out);
        }
    });
    showAppendedLast(firstRow, firstText);
}

SongList::PackedRun::PackedRun(const Parts& slices)
    : m_slices(slices), m_rows(slices.count()), m_packed(slices.size(), 0),
      m_textBytes(slices.size(), 0)
{}

void SongList::PackedRun::pack(std::size_t slice, const char* records, std::size_t count)
{
    const std::size_t first = m_slices.begin(slice);
    std::size_t bytes = 0;
    for (std::size_t r = 0; r < count; ++r) {
        const PackedRow row = SongList::pack(records + r * std::size_t(recordLayout::size));
        m_rows[first + r] = row;
        bytes += std::size_t(row.textLength());
    }
    m_packed[slice] = count;
    m_textBytes[slice] = bytes;
}

void SongList::appendPacked(PackedRun& run, const char* records, std::size_t count)
{
    // The run's first count records reach into the slices before the first
    // one that read fewer than its share, that one included; their rows
    // and text then go where appendEncodedRecords would put them, every
    // slice's text copied on every core as in its second pass.
    const Parts& slices = run.m_slices;
    const auto record = [records](std::size_t r) {
        return records + r * std::size_t(recordLayout::size);
    };
    const std::size_t firstRow = m_rows.size();
    const std::size_t firstText = m_text.size();
    std::vector<std::size_t> partStart(slices.size() + 1, 0);
    for (std::size_t s = 0; s < slices.size() && slices.begin(s) < count; ++s) {
        const std::size_t begin = slices.begin(s);
        const std::size_t end = std::min(slices.end(s), count);
        // A slice whose rows were not all made, or made past the run's end,
        // is made and measured again here.
        if (run.m_packed[s] != end - begin)
            run.pack(s, record(begin), end - begin);
        partStart[s + 1] = run.m_textBytes[s];
    }
    try {
        resizeUnset(m_rows, firstRow + count);
        takeTextRoom(firstRow, count, partStart);
    } catch (...) {
        m_rows.resize(firstRow);
        throw;
    }
    parallelFor(slices, [&](std::size_t s, std::size_t begin, std::size_t end) {
        end = std::min(end, count);
        char* const text = m_text.data();
        char* out = text + partStart[s];
        for (std::size_t r = begin; r < end; ++r) {
            PackedRow row = run.m_rows[r];
            row.setText(std::uint64_t(out - text));
            m_rows[firstRow + r] = row;
            out = copyText(record(r), row, out);
        }
    });
    std::fill(run.m_packed.begin(), run.m_packed.end(), std::size_t(0));
    showAppendedLast(firstRow, firstText);
}

SongList::LoadInPlace::LoadInPlace(SongList& list, std::size_t records)
    : m_list(list), m_records(records), m_firstRow(list.m_rows.size()),
      m_firstText(list.m_text.size()), m_made((records + chunkRecords - 1) / chunkRecords, 0),
      m_textStart(m_made.size(), 0), m_textEnd(m_made.size(), 0),
      m_finishedEnd(new std::atomic<std::size_t>[m_made.size()])
{
    // One chunk needs no boundary of its own, nor more room than its rows.
    const bool oneChunk = m_made.size() <= 1;
    const std::size_t room = oneChunk ? records * maxTextBytes : m_made.size() * roomPerChunk;
    const std::size_t toBoundary = oneChunk ? 0 : roomPerChunk;
    resizeUnset(list.m_rows, m_firstRow + records);
    try {
        list.m_unwritten.reserve(list.m_unwritten.size() + m_made.size() + 1);
        list.reserveText(m_firstText + toBoundary + room);
    } catch (...) {
        list.m_rows.resize(m_firstRow);
        throw;
    }
    char* const text = list.m_text.data();
    const auto at = reinterpret_cast<std::uintptr_t>(text + m_firstText);
    m_firstChunkText =
        oneChunk ? m_firstText : m_firstText + (roomPerChunk - at % roomPerChunk) % roomPerChunk;
    list.m_text.resize(m_firstChunkText + room);
    for (std::size_t c = 0; c < m_made.size(); ++c)
        m_finishedEnd[c].store(notFinished, std::memory_order_relaxed);
    if (!oneChunk)
        keepPagesSmall(text + m_firstText, text + list.m_text.size());
}

SongList::LoadInPlace::~LoadInPlace()
{
    if (m_kept)
        return;
    m_list.m_rows.resize(m_firstRow);
    m_list.m_text.resize(m_firstText);
}

void SongList::LoadInPlace::start(std::size_t chunk)
{
    // A chunk's text ends at most chunkRecords * maxTextBytes after where it
    // starts, so a chunk that starts where the one before ended, itself at
    // most that far past its room's start, still ends before the next room.
    const std::size_t before =
        chunk > 0 ? m_finishedEnd[chunk - 1].load(std::memory_order_acquire) : notFinished;
    m_textStart[chunk] = before != notFinished ? before : m_firstChunkText + chunk * roomPerChunk;
    m_textEnd[chunk] = m_textStart[chunk];
}

void SongList::LoadInPlace::finish(std::size_t chunk)
{
    m_finishedEnd[chunk].store(m_textEnd[chunk], std::memory_order_release);
}

void SongList::LoadInPlace::pack(std::size_t chunk, const char* records, std::size_t count)
{
    // Each record is read once, while it is in this core's cache: its row
    // is made and its text copied at once.
    const std::size_t firstRow = m_firstRow + chunkBegin(chunk) + m_made[chunk];
    char* const text = m_list.m_text.data();
    char* out = text + m_textEnd[chunk];
    for (std::size_t r = 0; r < count; ++r) {
        const char* const record = records + r * std::size_t(recordLayout::size);
        PackedRow row = SongList::pack(record);
        row.setText(std::uint64_t(out - text));
        m_list.m_rows[firstRow + r] = row;
        out = copyTextWide(record, row, out);
    }
    m_made[chunk] += count;
    m_textEnd[chunk] = std::size_t(out - text);
}

void SongList::LoadInPlace::keep(std::size_t lastChunk)
{
    SongList& list = m_list;
    if (m_made.empty()) {
        m_kept = true;
        return;
    }
    const std::size_t unwrittenBefore = list.m_unwritten.size();
    // The room was taken for these, so they cannot fail.
    const auto leave = [&list](std::size_t begin, std::size_t end) {
        if (end > begin)
            list.m_unwritten.push_back({begin, end});
    };
    leave(m_firstText, m_textStart[0]);
    for (std::size_t c = 0; c < lastChunk; ++c)
        leave(m_textEnd[c], m_textStart[c + 1]);
    list.m_rows.resize(m_firstRow + chunkBegin(lastChunk) + m_made[lastChunk]);
    list.m_text.resize(m_textEnd[lastChunk]);
    m_kept = true;
    try {
        list.showAppendedLast(m_firstRow, m_firstText);
    } catch (...) {
        list.m_unwritten.resize(unwrittenBefore);
        throw;
    }
}

int SongList::cellUnits(Stored index, int column, char16_t* out) const
{
    const PackedRow& r = m_rows[index.index];
    const DisplayEncoding shown = textShownAsCp932(index, m_shown) ? codePage932Only : m_shown;
    switch (column) {
    case cell::Title: {
        const int n = decodeField(textOf(r, column), r.titleLength, out, shown);
        std::fill(out + n, out + n + r.titleTrailingSpaces, u' ');
        return n + r.titleTrailingSpaces;
    }
    case cell::Artist:
    case cell::Genre:
    case cell::Location:
        return decodeField(textOf(r, column), textLength(r, column), out, shown);
    case cell::Level:
        return writeThreeCharacters(r.level, out);
    case cell::Rank:
        return writeDecimal(r.rank, out);
    case cell::Bpm:
        return writeLatin1(bpmCell(bpmOfBits(r.bpmBits)).data(), 3, out);
    case cell::Bmp:
        return writeDecimal(r.bmp, out);
    case cell::Midi:
        return writeDecimal(r.midi, out);
    case cell::Mark:
        return r.marked ? writeLatin1("on", 2, out) : writeLatin1("off", 3, out);
    case cell::Player:
        return writeDecimal(r.player, out);
    default:
        return 0;
    }
}

std::optional<int> SongList::cellNumber(Stored index, int column) const
{
    const PackedRow& r = m_rows[index.index];
    switch (column) {
    case cell::Level:
        return r.level;
    case cell::Rank:
        return r.rank;
    case cell::Bmp:
        return r.bmp;
    case cell::Midi:
        return r.midi;
    case cell::Player:
        return r.player;
    case cell::Bpm:
        break;
    default:
        return std::nullopt;
    }
    // Three characters: spaces, then an optional "-" and digits.
    const std::array<char, 3> bpm = bpmCell(bpmOfBits(r.bpmBits));
    std::size_t i = 0;
    while (i < 3 && bpm[i] == ' ')
        ++i;
    const bool negative = i < 3 && bpm[i] == '-';
    if (negative)
        ++i;
    if (i == 3)
        return std::nullopt;
    int value = 0;
    for (; i < 3; ++i) {
        if (bpm[i] < '0' || bpm[i] > '9')
            return std::nullopt;
        value = value * 10 + (bpm[i] - '0');
    }
    return negative ? -value : value;
}

QString SongList::cell(std::size_t index, int column) const
{
    char16_t units[maxCellLength];
    const int n = cellUnits(index, column, units);
    return QString(reinterpret_cast<const QChar*>(units), n);
}

QByteArrayView SongList::fieldBytes(Stored index, int column) const
{
    const PackedRow& r = m_rows[index.index];
    return {textOf(r, column), textLength(r, column)};
}

SongRow SongList::row(std::size_t index) const
{
    SongRow row;
    for (int column = 0; column < cell::Count; ++column)
        row.cells[column] = cell(index, column);
    return row;
}

std::size_t SongList::markedCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const PackedRow& r) { return r.marked; }));
}

std::vector<std::uint32_t> SongList::markedRows() const
{
    // The marks are read in storage order, straight through, on every core:
    // each part keeps the rows it finds, and the parts are joined in order.
    const Parts parts(m_rows.size(), 16384);
    std::vector<std::vector<std::uint32_t>> found(parts.size());
    parallelFor(parts, [&](std::size_t p, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (m_rows[i].marked)
                found[p].push_back(std::uint32_t(i));
        }
    });
    std::vector<std::uint32_t> rows;
    if (inStorageOrder()) {
        for (const std::vector<std::uint32_t>& part : found)
            rows.insert(rows.end(), part.begin(), part.end());
        return rows;
    }
    // Then they are told in display order.
    std::vector<bool> marked(m_rows.size(), false);
    for (const std::vector<std::uint32_t>& part : found) {
        for (const std::uint32_t stored : part)
            marked[displayRow(Stored{stored})] = true;
    }
    for (std::size_t row = 0; row < marked.size(); ++row) {
        if (marked[row])
            rows.push_back(std::uint32_t(row));
    }
    return rows;
}

RecordBytes SongList::encodedRow(Stored index) const
{
    const PackedRow& r = m_rows[index.index];
    RecordBytes bytes;
    char* b = bytes.data();
    putField(textOf(r, cell::Title), r.titleLength, b + titleOffset, titleWidth);
    putField(textOf(r, cell::Genre), r.genreLength, b + genreOffset, genreWidth);
    putField(textOf(r, cell::Artist), r.artistLength, b + artistOffset, artistWidth);
    putField(textOf(r, cell::Location), r.locationLength, b + locationOffset, locationWidth);
    b[levelOffset] = static_cast<char>(r.level);
    b[rankOffset] = static_cast<char>(r.rank);
    writeBpm(exportedBpm(bpmOfBits(r.bpmBits)), b);
    b[playerOffset] = static_cast<char>(r.player);
    b[midiOffset] = static_cast<char>(r.midi);
    b[bmpOffset] = static_cast<char>(r.bmp);
    return bytes;
}

bool SongList::exportsAsLoaded(Stored index) const
{
    const PackedRow& r = m_rows[index.index];
    if (r.artistLead != 0 || r.genreLead != 0 || r.locationLead != 0)
        return false;
    // The cell's three characters hold -99 to 999; minus zero reads back
    // as zero. A NaN fails every comparison.
    const float bpm = bpmOfBits(r.bpmBits);
    return bpm == std::floor(bpm) && bpm >= -99.0f && bpm <= 999.0f &&
           !(bpm == 0.0f && std::signbit(bpm));
}

RecordBytes SongList::loadedRow(std::size_t index) const
{
    return loadedRow(index, encodedRow(index));
}

RecordBytes SongList::loadedRow(Stored index, const RecordBytes& exported) const
{
    const PackedRow& r = m_rows[index.index];
    RecordBytes bytes = exported;
    char* b = bytes.data();
    const auto putLoaded = [&](int column, int lead, int length, char* field, int width) {
        if (lead == 0)
            return;
        std::memset(field, ' ', std::size_t(lead));
        putField(textOf(r, column), length, field + lead, width - lead);
    };
    putLoaded(cell::Genre, r.genreLead, r.genreLength, b + genreOffset, genreWidth);
    putLoaded(cell::Artist, r.artistLead, r.artistLength, b + artistOffset, artistWidth);
    putLoaded(cell::Location, r.locationLead, r.locationLength, b + locationOffset, locationWidth);
    for (int i = 0; i < 4; ++i)
        b[bpmOffset + i] = static_cast<char>(r.bpmBits >> (8 * i) & 0xFF);
    return bytes;
}

void SongList::reorder(const std::vector<std::uint32_t>& order)
{
    std::vector<std::uint32_t> copy = order;
    reorder(std::move(copy));
}

void SongList::reorder(std::vector<std::uint32_t>&& order)
{
    // Two permutations composed: the rows stay where they are, and whatever
    // reads them all (a find, the next sort) can still read them as stored.
    // The stored row of each display row is written over the order itself,
    // which then becomes the list's, and where each stored row shows over
    // the old, which nothing here reads: room of their own for the two, 8
    // bytes a row, added to the peak of every header click. What is
    // needed is taken before anything is written, so that a lack of memory
    // changes nothing.
    if (inStorageOrder())
        UnsetVector<std::uint32_t>(order.size()).swap(m_shownAt);
    // Each part writes rows of its own, read from all over: every core
    // waits on memory at once.
    parallelFor(order.size(), 65536, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const auto stored = std::uint32_t(storedRow(order[k]).index);
            order[k] = stored;
            m_shownAt[stored] = std::uint32_t(k);
        }
    });
    m_storedAt.swap(order);
}

void SongList::keepRows(const std::vector<std::uint32_t>& rows)
{
    // The kept rows are stored in their new order; their text stays put.
    UnsetVector<PackedRow> kept;
    kept.reserve(rows.size());
    for (const std::uint32_t from : rows)
        kept.push_back(m_rows[storedRow(from).index]);
    m_rows.swap(kept);
    std::vector<std::uint32_t>().swap(m_storedAt);
    UnsetVector<std::uint32_t>().swap(m_shownAt);
}

void SongList::storeAsShown()
{
    if (inStorageOrder())
        return;
    // Gathering rows and text from all over the list waits on memory: every
    // core takes a part, in two passes over the same parts, as in
    // appendEncodedRecords.
    constexpr std::size_t rowsPerPart = 65536;
    const std::size_t n = m_rows.size();
    UnsetVector<PackedRow> rows(n);
    const Parts parts(n, rowsPerPart);
    std::vector<std::size_t> partStart(parts.size() + 1, 0);
    parallelFor(parts, [&](std::size_t p, std::size_t begin, std::size_t end) {
        std::size_t bytes = 0;
        for (std::size_t k = begin; k < end; ++k) {
            rows[k] = m_rows[m_storedAt[k]];
            bytes += std::size_t(rows[k].textLength());
        }
        partStart[p + 1] = bytes;
    });
    for (std::size_t p = 1; p < partStart.size(); ++p)
        partStart[p] += partStart[p - 1];
    // As much as the rows hold: neither the text of rows no longer kept nor
    // room a load left unwritten.
    UnsetVector<char> text(partStart.back());
    parallelFor(parts, [&](std::size_t p, std::size_t begin, std::size_t end) {
        std::size_t at = partStart[p];
        for (std::size_t k = begin; k < end; ++k) {
            PackedRow& row = rows[k];
            const auto length = std::size_t(row.textLength());
            // A list of blank rows has no text at all, and then the data is null.
            if (length > 0)
                std::memcpy(text.data() + at, m_text.data() + row.text(), length);
            row.setText(at);
            at += length;
        }
    });
    m_rows.swap(rows);
    m_text.swap(text);
    m_unwritten.clear();
    std::vector<std::uint32_t>().swap(m_storedAt);
    UnsetVector<std::uint32_t>().swap(m_shownAt);
}

void SongList::showAppendedLast(std::size_t firstRow, std::size_t firstText)
{
    if (inStorageOrder())
        return;
    try {
        for (std::size_t stored = firstRow; stored < m_rows.size(); ++stored) {
            m_shownAt.push_back(std::uint32_t(m_storedAt.size()));
            m_storedAt.push_back(std::uint32_t(stored));
        }
    } catch (...) {
        // Without a place to show them, the rows are not appended at all.
        m_rows.resize(firstRow);
        m_text.resize(firstText);
        m_storedAt.resize(firstRow);
        m_shownAt.resize(firstRow);
        throw;
    }
}
