/*
 * Streams the marked rows, in list order, through one chunk buffer into a QSaveFile, and commits
 * only after every write was complete. Errors travel as a QString in which empty means none:
 * writeAll() returns it, the row loop stops on it, and the end of the export turns it into a
 * cancelled file and a failed result.
 */
#include "songdata/jukebox_export.h"

#include <QDir>
#include <QSaveFile>
#include <vector>

namespace {

constexpr std::size_t recordsPerWrite = 1024;

QString failure(const QString& path, const QString& what, const QString& why)
{
    // One arg() call with all three values replaces them together, so a path that itself contains
    // "%2" is left alone.
    return QStringLiteral("%1: %2: %3").arg(QDir::toNativeSeparators(path), what, why);
}

// The reason a write failed, or nothing when all of it was written.
QString writeAll(QSaveFile& file, const char* data, qint64 size)
{
    const qint64 written = file.write(data, size);
    return written == size ? QString() : writeFailure(written, size, file.errorString());
}

} // namespace

FileResult exportMarkedRows(const SongList& list, const QString& path)
{
    // Unbuffered, so that a short write (a full disk) shows in write()'s
    // result: a buffered QSaveFile can commit a cut file (QTBUG-75077).
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return FileResult::failure(
            failure(path, QStringLiteral("cannot write"), file.errorString()));

    QString why;
    if (list.markedCount() == 0) {
        why = writeAll(file, "0\r\n", 3);
    } else {
        std::vector<char> chunk;
        chunk.reserve(recordsPerWrite * recordLayout::size);
        for (std::size_t i = 0; i < list.recordCount() && why.isEmpty(); ++i) {
            if (!list.isMarked(i))
                continue;
            const RecordBytes record = list.encodedRow(i);
            chunk.insert(chunk.end(), record.begin(), record.end());
            if (chunk.size() >= recordsPerWrite * recordLayout::size) {
                why = writeAll(file, chunk.data(), qint64(chunk.size()));
                chunk.clear();
            }
        }
        // What the loop left below a full chunk: 1500 marked rows give one write of 1024 records
        // above and one of 476 here.
        if (why.isEmpty() && !chunk.empty())
            why = writeAll(file, chunk.data(), qint64(chunk.size()));
    }
    if (!why.isEmpty()) {
        file.cancelWriting();
        return FileResult::failure(failure(path, QStringLiteral("write failed"), why));
    }
    // The rename happens in commit(), so it can still fail after every write went through.
    if (!file.commit())
        return FileResult::failure(
            failure(path, QStringLiteral("write failed"), file.errorString()));
    return FileResult::success();
}
