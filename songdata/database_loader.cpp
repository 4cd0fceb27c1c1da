/*
 * Loads a file of fixed-size records into a SongList. loadDatabase clears the list and opens the
 * file, or creates an empty one in its place, then passes the open device to loadRecords. That
 * turns a failed allocation into a FileResult, while readRecords does the reading and appends the
 * rows in file order.
 */
#include "songdata/database_loader.h"

#include "songdata/file_open.h"

#include <QFile>
#include <new>
#include <vector>

namespace {

constexpr qint64 recordsPerRead = 4096;

FileResult createEmpty(const QString& path)
{
    if (isUnusableName(path))
        return FileResult::failure(FileError::UnusableName, FileAction::Write, path);
    QFile file(path);
    // NewOnly makes the open fail if the file has appeared since, so its contents are not
    // truncated.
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
    // Without rows there is no average to take (and a division by zero); with all rows in, there
    // is nothing left to reserve for.
    if (list.recordCount() == 0 || rows <= list.recordCount())
        return;
    const double bytesPerRow = double(list.textBytes()) / double(list.recordCount());
    // Rows of 100 bytes on average in a file of 100000 records reserve about 10.5 million bytes:
    // 5% spare, plus 4096.
    list.reserve(rows, static_cast<std::size_t>(bytesPerRow * 1.05 * double(rows)) + 4096);
}

FileResult readRecords(QIODevice& device, qint64 size, const QString& path, SongList& list)
{
    std::vector<char> buffer(recordsPerRead * recordLayout::size);
    qint64 filled = 0;
    bool reserved = false;
    for (;;) {
        // Fewer bytes than one record are carried over, so there is always room to ask for and 0
        // cannot mean a full buffer.
        const qint64 got = device.read(buffer.data() + filled, qint64(buffer.size()) - filled);
        if (got < 0)
            return FileResult::failure(FileError::Failed, FileAction::Read, path,
                                       device.errorString());
        if (got == 0)
            return FileResult::success();
        filled += got;
        const qint64 whole = filled / recordLayout::size;
        for (qint64 r = 0; r < whole; ++r)
            list.appendEncoded(buffer.data() + r * recordLayout::size);
        const qint64 rest = filled - whole * recordLayout::size;
        // A read may end inside a record: its first bytes move to the front and the next read
        // continues behind them.
        std::copy(buffer.data() + whole * recordLayout::size, buffer.data() + filled,
                  buffer.data());
        filled = rest;
        if (!reserved) {
            reserveFor(list, size);
            reserved = true;
        }
    }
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

// expectedSize only guides the reservation and the error text; reading goes on until the device
// gives no more.
FileResult loadRecords(QIODevice& device, qint64 expectedSize, const QString& path, SongList& list)
{
    try {
        return readRecords(device, expectedSize, path, list);
    } catch (const std::bad_alloc&) {
        return FileResult::failure(
            FileError::OutOfMemory, FileAction::Read, path,
            QStringLiteral("%1 records").arg(expectedSize / recordLayout::size));
    }
}
