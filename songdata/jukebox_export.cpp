#include "jukebox_export.h"

#include <QDir>
#include <QSaveFile>
#include <vector>

namespace {

constexpr std::size_t recordsPerWrite = 1024;

QString failure(const QString& path, const QString& what, const QString& why)
{
    return QStringLiteral("%1: %2: %3").arg(QDir::toNativeSeparators(path), what, why);
}

bool writeAll(QSaveFile& file, const char* data, qint64 size)
{
    return file.write(data, size) == size;
}

} // namespace

FileResult exportMarkedRows(const SongList& list, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return FileResult::failure(
            failure(path, QStringLiteral("cannot write"), file.errorString()));

    bool written = true;
    if (list.markedCount() == 0) {
        written = writeAll(file, "0\r\n", 3);
    } else {
        std::vector<char> chunk;
        chunk.reserve(recordsPerWrite * recordLayout::size);
        for (std::size_t i = 0; i < list.recordCount() && written; ++i) {
            if (!list.isMarked(i))
                continue;
            const RecordBytes record = list.encodedRow(i);
            chunk.insert(chunk.end(), record.begin(), record.end());
            if (chunk.size() >= recordsPerWrite * recordLayout::size) {
                written = writeAll(file, chunk.data(), qint64(chunk.size()));
                chunk.clear();
            }
        }
        if (written && !chunk.empty())
            written = writeAll(file, chunk.data(), qint64(chunk.size()));
    }
    if (!written) {
        const QString why = file.errorString();
        file.cancelWriting();
        return FileResult::failure(failure(path, QStringLiteral("write failed"), why));
    }
    if (!file.commit())
        return FileResult::failure(
            failure(path, QStringLiteral("write failed"), file.errorString()));
    return FileResult::success();
}
