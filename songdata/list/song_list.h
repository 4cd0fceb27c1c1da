#pragma once

#include "songdata/list/song_record.h"
#include "songdata/list/song_row.h"
#include "songdata/list/uninitialized_allocator.h"
#include "songdata/parallel/parallel_for.h"
#include "songdata/parallel/prefetch.h"
#include "songdata/text/display_decoding.h"

#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The rows of the list in display order, top row first.
//
// Rows and their text stay where the load put them (storage order); the
// display order is a permutation of them, so a sort moves four bytes per row
// instead of every row and its text. Every accessor addresses display rows
// unless it takes a Stored row. A pass over all rows that only gathers an
// answer per row (a find, a sort's keys) goes in storage order, reading rows
// and text straight through, and maps its answers through displayRow.
//
// A million rows of eleven strings each would cost several times the size
// of the database, so a row keeps the bytes of its four text fields, trimmed
// of their spaces, in one shared buffer, its numbers as numbers and its tempo
// cell as three characters. Cells are decoded when asked for, in the list's
// display encoding; under code page 932 alone they read exactly like those
// of recordToRow. Keeping the bytes also means a record
// goes back out byte for byte, even where code page 932 has two codes for
// one character.
class SongList
{
public:
    SongList() = default;
    // A copy holds the same rows and text; text room a load never wrote
    // (see LoadInPlace) is left unwritten in the copy too.
    SongList(const SongList& other);
    SongList& operator=(const SongList& other);
    SongList(SongList&&) noexcept = default;
    SongList& operator=(SongList&&) noexcept = default;

    void clear();
    // Removes every row but keeps the room they took, for as many again.
    void removeRows();
    void reserve(std::size_t rows, std::size_t textBytes);
    // Room for rows rows in all, taken now, and room for their text taken
    // by the next appendEncodedRecords or appendPacked, judged from the text
    // of the records it appends before it copies any: a large load then
    // neither grows by doubling nor copies what it appended first into its
    // room.
    void expectRows(std::size_t rows);
    void append(const SongRecord& record);
    // Same as append(decodeRecord(bytes)), without building the strings.
    void appendEncoded(const char* bytes);
    // The same for count records one after the other, on every core.
    void appendEncodedRecords(const char* records, std::size_t count);
    // The same in two steps, for a reader that reads a run of records in
    // slices side by side: each slice's rows are made on the thread that
    // read it, while its records are still in that core's cache
    // (PackedRun::pack), and appendPacked appends the run's first count
    // records from them once the run is read.
    class PackedRun;
    void appendPacked(PackedRun& run, const char* records, std::size_t count);
    // The same for a whole file read at once in chunks side by side, each
    // chunk's rows made in their final places and its text written to room
    // of its own (see LoadInPlace).
    class LoadInPlace;

    // How the text cells (title, artist, genre, location) show their bytes:
    // cells, sorting and finding follow it, the bytes stay as loaded.
    DisplayEncoding displayEncoding() const { return m_shown; }
    void setDisplayEncoding(DisplayEncoding shown) { m_shown = shown; }

    std::size_t recordCount() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.empty(); }

    // A row by its place in storage, 0 … recordCount() - 1 as well: the
    // order the rows were loaded in (until keepRows), which names a row
    // whatever the sorts, so that what is remembered about rows (an undo
    // step) still finds them after the list was re-sorted.
    struct Stored
    {
        std::size_t index;
    };
    // True while the rows show in the order they are stored, as loaded.
    bool inStorageOrder() const { return m_storedAt.empty(); }
    Stored storedRow(std::size_t row) const
    {
        return {m_storedAt.empty() ? row : std::size_t(m_storedAt[row])};
    }
    std::size_t displayRow(Stored row) const
    {
        return m_shownAt.empty() ? row.index : std::size_t(m_shownAt[row.index]);
    }

    // Rows are addressed 0 … recordCount() - 1 here.
    QString cell(std::size_t row, int column) const;
    // Writes the cell's units into out (room for maxCellLength) and returns
    // how many there are; for sorting and output without a QString each.
    int cellUnits(Stored row, int column, char16_t* out) const;
    int cellUnits(std::size_t row, int column, char16_t* out) const
    {
        return cellUnits(storedRow(row), column, out);
    }
    static constexpr int maxCellLength = 100;
    // The whole number a number cell (level, rank, BPM, picture, MIDI,
    // player) shows, read as the list's sort reads it; none for a cell that
    // is not a number (a BPM cell of "NaN").
    std::optional<int> cellNumber(Stored row, int column) const;
    std::optional<int> cellNumber(std::size_t row, int column) const
    {
        return cellNumber(storedRow(row), column);
    }
    // The loaded bytes of a text field (title, artist, genre or location),
    // without the spaces that pad it.
    QByteArrayView fieldBytes(Stored row, int column) const;
    QByteArrayView fieldBytes(std::size_t row, int column) const
    {
        return fieldBytes(storedRow(row), column);
    }
    // True when every text field of the row is known to show as code page
    // 932 does under shown; false means each field has to be looked at.
    bool textShownAsCp932(Stored row, DisplayEncoding shown) const
    {
        return shown.foreign == ForeignEncoding::None &&
               (!shown.recogniseUtf8 || !m_rows[row.index].holdsUtf8);
    }
    bool textShownAsCp932(std::size_t row, DisplayEncoding shown) const
    {
        return textShownAsCp932(storedRow(row), shown);
    }
    // The loaded bytes of the row's four text fields one after another, for
    // a quick look at all of them at once.
    QByteArrayView rowTextBytes(Stored row) const
    {
        const PackedRow& r = m_rows[row.index];
        return {m_text.data() + r.text(), qsizetype(r.textLength())};
    }
    QByteArrayView rowTextBytes(std::size_t row) const { return rowTextBytes(storedRow(row)); }

    // The bytes a text cell (title, artist, genre, location) decodes from;
    // the title cell ends in trailingSpaces spaces besides.
    struct EncodedText
    {
        const char* bytes;
        int length;
        int trailingSpaces;
    };
    EncodedText encodedText(Stored row, int column) const;
    EncodedText encodedText(std::size_t row, int column) const
    {
        return encodedText(storedRow(row), column);
    }
    // Where those bytes begin among all of the list's text, and the text
    // from there: a reader that notes where many texts lie (the sort) keeps
    // five bytes of each instead of a pointer's eight.
    std::uint64_t textOffset(Stored row, int column) const
    {
        return std::uint64_t(textOf(m_rows[row.index], column) - m_text.data());
    }
    const char* textAt(std::uint64_t offset) const { return m_text.data() + offset; }

    // Asks for a row ahead of reading it, for passes in display order, which
    // would wait on memory at every row otherwise: its fixed fields, and
    // then, once those are there (some rows later), its text.
    void prefetchRow(std::size_t row) const { prefetchMemory(&m_rows[storedRow(row).index]); }
    void prefetchText(std::size_t row) const
    {
        prefetchMemory(m_text.data() + m_rows[storedRow(row).index].text());
    }
    // The same for passes that reach stored rows out of order: a row's
    // fixed fields, then, once those are there, one of its texts.
    void prefetchRow(Stored row) const { prefetchMemory(&m_rows[row.index]); }
    void prefetchText(Stored row, int column) const
    {
        prefetchMemory(textOf(m_rows[row.index], column));
    }

    SongRow row(std::size_t row) const;
    bool isMarked(Stored row) const { return m_rows[row.index].marked; }
    bool isMarked(std::size_t row) const { return isMarked(storedRow(row)); }
    void toggleMark(Stored row) { m_rows[row.index].marked = !m_rows[row.index].marked; }
    void toggleMark(std::size_t row) { toggleMark(storedRow(row)); }
    std::size_t markedCount() const;
    // The marked rows top to bottom.
    std::vector<std::uint32_t> markedRows() const;

    // The record that rowToRecord gives for the row, encoded; its text
    // fields hold the bytes they were loaded from.
    RecordBytes encodedRow(Stored row) const;
    RecordBytes encodedRow(std::size_t row) const { return encodedRow(storedRow(row)); }
    // The record exactly as it was loaded: the spaces a field began with and
    // the tempo's fraction, which the list does not show, included.
    RecordBytes loadedRow(std::size_t row) const;
    // The same from the row's encodedRow, which it differs from only there.
    RecordBytes loadedRow(Stored row, const RecordBytes& exported) const;
    RecordBytes loadedRow(std::size_t row, const RecordBytes& exported) const
    {
        return loadedRow(storedRow(row), exported);
    }
    // True when loadedRow and encodedRow give the same bytes, as they do for
    // most rows: no field began with spaces and the tempo is a whole number
    // its cell holds.
    bool exportsAsLoaded(Stored row) const;
    bool exportsAsLoaded(std::size_t row) const { return exportsAsLoaded(storedRow(row)); }

    // Puts the rows in the order given: order[k] is the row that becomes row
    // k. Only the display order changes; rows and text stay where they are.
    // An order handed over becomes the list's own, without a copy.
    void reorder(const std::vector<std::uint32_t>& order);
    void reorder(std::vector<std::uint32_t>&& order);
    // Keeps only the rows given, in that order: rows[k] becomes row k, and
    // is then stored k-th too.
    void keepRows(const std::vector<std::uint32_t>& rows);
    // Moves the rows and their text to where they show, for a reader that
    // goes through every row top to bottom once (the CSV of a sorted list),
    // which would otherwise wait on memory at every row. Takes a second copy
    // of the text meanwhile; the list is unchanged when that is not there.
    void storeAsShown();

    // The bytes of text the rows hold, room a load left unwritten aside.
    std::size_t textBytes() const;

private:
    // Every field is set by pack: rows are made in place, side by side,
    // in room that nobody zeroes first.
    //
    // Four-byte fields only, so that a row takes 24 bytes: where its text
    // starts is split into a low and a high part.
    struct PackedRow
    {
        std::uint32_t textLow; // title, artist, genre, location, in m_text
        std::uint8_t textHigh;
        std::uint8_t titleLength;
        std::uint8_t titleTrailingSpaces;
        std::uint8_t artistLength;
        std::uint8_t genreLength;
        std::uint8_t locationLength;
        std::uint8_t level;
        std::uint8_t rank;
        std::uint8_t bmp;
        std::uint8_t midi;
        std::uint8_t player;
        // Spaces before the text of artist, genre and location, which their
        // cells do not show.
        std::uint8_t artistLead;
        std::uint8_t genreLead;
        std::uint8_t locationLead;
        bool marked;
        bool holdsUtf8;        // a text field that recognised UTF-8 shows as UTF-8
        std::uint32_t bpmBits; // the tempo as loaded; the cell shows its integer part
        int textLength() const { return titleLength + artistLength + genreLength + locationLength; }
        std::uint64_t text() const { return std::uint64_t(textHigh) << 32 | textLow; }
        void setText(std::uint64_t at)
        {
            textLow = std::uint32_t(at);
            textHigh = std::uint8_t(at >> 32);
        }
    };
    static_assert(sizeof(PackedRow) == 24);

    // Room for the text of the rows expectRows announced, judged from
    // appended rows from firstRow on, whose text ends at textEnd.
    void reserveExpectedText(std::size_t firstRow, std::size_t rows, std::size_t textEnd);
    // Turns partStart[1..], the text bytes of each part of rows appended
    // from firstRow, into where each part's text starts at the end of the
    // text, and sizes the text to hold them all.
    void takeTextRoom(std::size_t firstRow, std::size_t rows, std::vector<std::size_t>& partStart);

    // The row of a record, all but where its text is.
    static PackedRow pack(const char* bytes);
    // Copies the record's text, as its row measured it, to out; returns the end.
    static char* copyText(const char* bytes, const PackedRow& row, char* out);
    // The same, writing up to LoadInPlace::maxTextBytes from out whatever
    // the text's length: where room past the text is there to be written
    // over.
    static char* copyTextWide(const char* bytes, const PackedRow& row, char* out);
    const char* textOf(const PackedRow& row, int column) const;
    int textLength(const PackedRow& row, int column) const;

    // The text's room grows to at least capacity, or to size (doubling as a
    // vector does); what a load left unwritten is not copied, so that it
    // never becomes resident memory.
    void reserveText(std::size_t capacity);
    void resizeText(std::size_t size);
    // Copies the text to out, where room for all of it is, but for the
    // room a load left unwritten.
    void copyWrittenText(char* out) const;

    // Rows appended to a reordered list show last, in the order appended;
    // rows and text appended from firstRow and firstText are taken back if
    // that fails.
    void showAppendedLast(std::size_t firstRow, std::size_t firstText);

    UnsetVector<PackedRow> m_rows; // in storage order
    UnsetVector<char> m_text;
    // The stored row of each display row and the display row of each stored
    // row; both empty while the rows show as stored.
    std::vector<std::uint32_t> m_storedAt;
    UnsetVector<std::uint32_t> m_shownAt;
    // Room in m_text that a load left unwritten between the text of its
    // chunks, [begin, end) each, in order.
    struct Unwritten
    {
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Unwritten> m_unwritten;
    // The rows expectRows announced, until their text has its room.
    std::size_t m_expectedRows = 0;
    DisplayEncoding m_shown;
};

// Inline: the sort asks for a row's text several times for each of a
// million rows (to hash it, to compare it, to ask for it ahead, to key it),
// and the calls took a quarter of hashing and grouping a column's texts on
// two cores, and a seventh of keying them.
inline const char* SongList::textOf(const PackedRow& row, int column) const
{
    const char* text = m_text.data() + row.text();
    switch (column) {
    case cell::Title:
        return text;
    case cell::Artist:
        return text + row.titleLength;
    case cell::Genre:
        return text + row.titleLength + row.artistLength;
    default:
        return text + row.titleLength + row.artistLength + row.genreLength;
    }
}

inline int SongList::textLength(const PackedRow& row, int column) const
{
    switch (column) {
    case cell::Title:
        return row.titleLength;
    case cell::Artist:
        return row.artistLength;
    case cell::Genre:
        return row.genreLength;
    default:
        return row.locationLength;
    }
}

inline SongList::EncodedText SongList::encodedText(Stored index, int column) const
{
    const PackedRow& r = m_rows[index.index];
    return {textOf(r, column), textLength(r, column),
            column == cell::Title ? int(r.titleTrailingSpaces) : 0};
}

class SongList::PackedRun
{
public:
    // Room for the rows of a run read in slices; kept from run to run.
    explicit PackedRun(const Parts& slices);
    // Makes the rows of the first count records of the slice, at records
    // (count is 0 for a slice that read nothing).
    void pack(std::size_t slice, const char* records, std::size_t count);

private:
    friend class SongList;
    Parts m_slices;
    UnsetVector<PackedRow> m_rows;
    std::vector<std::size_t> m_packed;    // rows made of each slice
    std::vector<std::size_t> m_textBytes; // their text
};

// Loading a whole file of records in chunks side by side, on every core,
// straight through: each chunk's records are read and their rows made by one
// thread, in their final places, with no wait between chunks. Its text goes
// to room of its own: a record's text is at most maxTextBytes, so a chunk's
// text fits in chunkRecords * maxTextBytes from where it starts, and each
// chunk's room starts on a 2 MB boundary of its own, so that the threads
// making fresh pages never share a page table (and its lock). A chunk whose
// predecessor is done when it starts writes its text straight after that
// one's instead (it still ends before the next chunk's room), so that
// chunks taken in turn leave no room between them. Each record's fields are
// copied at their full width, the next written over the rest, so a chunk
// writes up to maxTextBytes past its text, still inside its room. The room
// is taken as address space for the whole file; what the chunks leave of it
// is never written (but for those bytes), so never becomes resident, and
// the list never copies it.
class SongList::LoadInPlace
{
public:
    static constexpr std::size_t maxTextBytes =
        std::size_t(recordLayout::titleWidth + recordLayout::artistWidth +
                    recordLayout::genreWidth + recordLayout::locationWidth);
    static constexpr std::size_t roomPerChunk = std::size_t(2) << 20;
    static constexpr std::size_t chunkRecords = roomPerChunk / maxTextBytes;

    // Room for records more rows after the list's rows and for their text.
    LoadInPlace(SongList& list, std::size_t records);
    // The rows not kept are taken back.
    ~LoadInPlace();
    LoadInPlace(const LoadInPlace&) = delete;
    LoadInPlace& operator=(const LoadInPlace&) = delete;

    std::size_t chunkCount() const { return m_made.size(); }
    // The records of a chunk: [chunkBegin, chunkEnd) of those announced.
    std::size_t chunkBegin(std::size_t chunk) const { return chunk * chunkRecords; }
    std::size_t chunkEnd(std::size_t chunk) const
    {
        return std::min(m_records, (chunk + 1) * chunkRecords);
    }
    // A chunk is started once, then packed, then finished, all on one
    // thread: pack makes the rows of count records, the chunk's next ones
    // after those made so far.
    void start(std::size_t chunk);
    void pack(std::size_t chunk, const char* records, std::size_t count);
    void finish(std::size_t chunk);
    // Keeps the rows of every chunk before lastChunk and those made of
    // lastChunk (every chunk before it made whole); the rest are dropped.
    void keep(std::size_t lastChunk);

private:
    SongList& m_list;
    std::size_t m_records;
    std::size_t m_firstRow;
    std::size_t m_firstText;
    std::size_t m_firstChunkText;         // where chunk 0's room starts
    std::vector<std::size_t> m_made;      // rows made of each chunk
    std::vector<std::size_t> m_textStart; // where each chunk's text starts
    std::vector<std::size_t> m_textEnd;   // and where it ends so far
    // Where each finished chunk's text ends, notFinished until then.
    static constexpr std::size_t notFinished = ~std::size_t(0);
    std::unique_ptr<std::atomic<std::size_t>[]> m_finishedEnd;
    bool m_kept = false;
};
