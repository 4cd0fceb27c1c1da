#include "songdata/files/saved_list.h"

#include "songdata/files/file_open.h"
#include "songdata/files/positioned_read.h"
#include "songdata/files/record_index.h"
#include "songdata/parallel/parallel_for.h"

#include <QFile>
#include <cstring>
#include <new>

namespace {

constexpr qint64 recordSize = recordLayout::size;
// Each thread reads this many records at a time into room of its own,
// small enough to stay in its cache while they are copied and hashed.
constexpr std::size_t recordsPerRead = 512;
constexpr char emptyList[] = "0\r\n";

// What one part of the reading got: bytes from the part's start on, fewer
// than the part holds where the file ended sooner.
struct PartRead
{
    qint64 bytes = 0;
    QString error; // the reading failed
};

// Reads the records of the part begin … end into the entries of the same
// numbers, one copy each, and their hashes; stops where the file ends.
PartRead readPart(PositionedRead& file, std::size_t begin, std::size_t end, SavedList& list,
                  std::vector<std::uint64_t>& hashes)
{
    PartRead part;
    std::vector<char> buffer(recordsPerRead * recordLayout::size);
    for (std::size_t first = begin; first < end; first += recordsPerRead) {
        const std::size_t count = std::min(recordsPerRead, end - first);
        const qint64 wanted = qint64(count) * recordSize;
        const qint64 got = file.read(qint64(first) * recordSize, buffer.data(), wanted, part.error);
        if (got < 0)
            return part;
        for (std::size_t r = 0; r < std::size_t(got / recordSize); ++r) {
            const char* record = buffer.data() + r * recordLayout::size;
            SavedList::Entry& entry = list.entries[first + r];
            std::memcpy(entry.bytes.data(), record, recordLayout::size);
            entry.copies = 1;
            hashes[first + r] = RecordIndex::hashOf(record);
        }
        part.bytes += got;
        if (got < wanted)
            break; // shorter than it was: what there is up to here counts
    }
    return part;
}

// Keeps the first copy of each record as its entry, counting the others
// there, and numbers the index by the entries that are left.
void closeUpCopies(SavedList& list, const std::vector<std::uint32_t>& first)
{
    std::vector<std::uint32_t> renumbered(first.size());
    std::size_t kept = 0;
    for (std::size_t r = 0; r < first.size(); ++r) {
        if (first[r] != r) {
            ++list.entries[renumbered[first[r]]].copies;
            continue;
        }
        renumbered[r] = std::uint32_t(kept);
        if (kept != r)
            list.entries[kept] = list.entries[r];
        ++kept;
    }
    list.entries.resize(kept);
    if (kept < first.size() / 2)
        list.entries.shrink_to_fit();
    list.index.renumber(renumbered);
}

FileResult readRecords(QFile& file, const QString& path, SavedList& list)
{
    // The size when opened, which only bounds the reading: the file may
    // shrink or grow meanwhile, and each part stops where it ends.
    const qint64 size = file.size();
    const std::size_t records = std::size_t(size / recordSize);
    resizeUnset(list.entries, records);
    std::vector<std::uint64_t> hashes(records);
    PositionedRead reader(file);

    const Parts parts(records, 4 * recordsPerRead);
    std::vector<PartRead> reads(parts.size());
    if (records > 0) {
        parallelFor(parts, [&](std::size_t part, std::size_t begin, std::size_t end) {
            reads[part] = readPart(reader, begin, end, list, hashes);
        });
    }
    // The file as read: every part up to the first that came short.
    qint64 read = 0;
    bool whole = true;
    for (std::size_t part = 0; part < reads.size() && whole; ++part) {
        if (!reads[part].error.isNull())
            return FileResult::failure(FileError::Failed, FileAction::Read, path,
                                       reads[part].error);
        read += reads[part].bytes;
        whole = reads[part].bytes == qint64(parts.end(part) - parts.begin(part)) * recordSize;
    }
    QString error;
    char tail[recordLayout::size];
    if (whole) {
        const qint64 got = reader.read(read, tail, size - read, error);
        if (got < 0)
            return FileResult::failure(FileError::Failed, FileAction::Read, path, error);
        read += got;
    }
    const std::size_t count = std::size_t(read / recordSize);
    list.entries.resize(count);
    hashes.resize(count);
    list.recordCount = count;
    list.cutBytes = read - qint64(count) * recordSize;
    if (count == 0 && list.cutBytes == 3) {
        char start[3];
        if (reader.read(0, start, 3, error) == 3 && std::memcmp(start, emptyList, 3) == 0)
            list.cutBytes = 0;
    }

    std::vector<std::uint32_t> first;
    list.index = RecordIndex::build(
        hashes, [&list](std::uint32_t r) { return list.entries[r].bytes.data(); }, first);
    if (list.index.size() != count)
        closeUpCopies(list, first);
    return FileResult::success();
}

} // namespace

FileResult readSavedList(const QString& path, SavedList& list)
{
    list = SavedList();
    QFile file;
    if (const FileResult opened = openForReading(file, path); !opened.ok())
        return opened;
    try {
        return readRecords(file, path, list);
    } catch (const std::bad_alloc&) {
        list = SavedList();
        return FileResult::failure(
            FileError::OutOfMemory, FileAction::Read, path,
            QStringLiteral("%1 records").arg(file.size() / recordLayout::size));
    }
}
