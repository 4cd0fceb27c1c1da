#include "songdata/files/database_loader.h"

#include "songdata/files/file_open.h"

#include <QFile>
#include <cstdint>
#include <new>
#include <vector>

namespace {

// About 16 MB a read: enough rows to share among the cores.
constexpr qint64 recordsPerRead = 76800;

FileResult createEmpty(const QString& path)
{
    if (isUnusableName(path))
        return FileResult::failure(FileError::UnusableName, FileAction::Write, path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return FileResult::failure(openFailureKind(path, FileAction::Write), FileAction::Write,
                                   path, file.errorString());
    return FileResult::success();
}

// Room for the text of all rows, judged from the first rows read, so that
// the buffer does not grow by doubling (and briefly need three times its
// size) while a large database loads.
void reserveFor(SongList& list, qint64 fileSize)
{
    const std::size_t rows = static_cast<std::size_t>(fileSize / recordLayout::size);
    if (list.recordCount() == 0 || rows <= list.recordCount())
        return;
    const double bytesPerRow = double(list.textBytes()) / double(list.recordCount());
    list.reserve(rows, static_cast<std::size_t>(bytesPerRow * 1.05 * double(rows)) + 4096);
}

// A read buffer that starts on a page boundary: the kernel copies into an
// aligned buffer several times faster than into one a few bytes past it.
class AlignedBuffer
{
public:
    explicit AlignedBuffer(std::size_t size) : m_storage(size + pageSize)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(m_storage.data());
        m_begin = m_storage.data() + (pageSize - address % pageSize) % pageSize;
        m_size = size;
    }

    char* data() { return m_begin; }
    std::size_t size() const { return m_size; }

private:
    static constexpr std::size_t pageSize = 4096;
    std::vector<char> m_storage;
    char* m_begin = nullptr;
    std::size_t m_size = 0;
};

// Reads device to its end and hands every complete record, in order, to
// take(records, count) in runs of up to recordsPerRead (fewer for a file
// expected to be small). A take that returns false ends the reading there,
// as a success; a read that fails ends it after the records read before.
//
// One buffer on the calling thread: reading the next run on a thread of its
// own while this one is packed was measured and bought nothing (see
// BENCHMARKS.md), and a thread that cannot be started would have been one
// more way for a load to fail.
template <typename Take>
FileResult readRecords(QIODevice& device, qint64 expectedSize, const QString& path,
                       const Take& take)
{
    // A small file needs no 16 MB buffer; one that grows while it is read
    // still gets read whole, a buffer at a time.
    const qint64 records = expectedSize > 0
                               ? std::min(recordsPerRead, expectedSize / recordLayout::size + 1)
                               : recordsPerRead;
    const qint64 capacity = records * recordLayout::size;
    AlignedBuffer buffer{std::size_t(capacity)};
    // The buffer holds a whole number of records, so it is handed over
    // either full of records or as the last one, with at most a cut record
    // at its end that is left out.
    for (;;) {
        qint64 filled = 0;
        bool last = false;
        QString failure;
        while (filled < capacity) {
            const qint64 got = device.read(buffer.data() + filled, capacity - filled);
            if (got <= 0) {
                last = true;
                if (got < 0)
                    failure = device.errorString();
                break;
            }
            filled += got;
        }
        const qint64 whole = filled / recordLayout::size;
        if (whole > 0 && !take(buffer.data(), std::size_t(whole)))
            return FileResult::success();
        if (!failure.isEmpty())
            return FileResult::failure(FileError::Failed, FileAction::Read, path, failure);
        if (last)
            return FileResult::success();
    }
}

FileResult readAll(QIODevice& device, qint64 size, const QString& path, SongList& list)
{
    bool reserved = false;
    return readRecords(device, size, path, [&](const char* records, std::size_t count) {
        list.appendEncodedRecords(records, count);
        if (!reserved) {
            reserveFor(list, size);
            reserved = true;
        }
        return true;
    });
}

FileResult noMemory(const QString& path, qint64 records)
{
    return FileResult::failure(FileError::OutOfMemory, FileAction::Read, path,
                               QStringLiteral("%1 records").arg(records));
}

} // namespace

FileResult loadDatabase(const QString& path, SongList& list, MissingDatabase missing)
{
    list.clear();
    QFile file;
    const FileResult opened = openForReading(file, path);
    if (opened.kind == FileError::NotFound && missing == MissingDatabase::Create)
        return createEmpty(path);
    if (!opened.ok())
        return opened;
    return loadRecords(file, file.size(), path, list);
}

FileResult streamRecords(const QString& path,
                         const std::function<bool(const char*, std::size_t)>& take)
{
    QFile file;
    if (const FileResult opened = openForReading(file, path); !opened.ok())
        return opened;
    try {
        return readRecords(file, file.size(), path, take);
    } catch (const std::bad_alloc&) {
        return noMemory(path, file.size() / recordLayout::size);
    }
}

FileResult loadRecords(QIODevice& device, qint64 expectedSize, const QString& path, SongList& list)
{
    try {
        return readAll(device, expectedSize, path, list);
    } catch (const std::bad_alloc&) {
        return noMemory(path, expectedSize / recordLayout::size);
    }
}
