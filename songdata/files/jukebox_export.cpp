/*
 * Writes the marked rows of a song list as encoded records through a WholeFileWriter: open, then
 * the records in chunks, then commit. A step that fails ends the export with its result, so commit
 * is reached only once every write has succeeded.
 */
#include "songdata/files/jukebox_export.h"

#include "songdata/files/whole_file_writer.h"

#include <vector>

namespace {

constexpr std::size_t recordsPerWrite = 1024;

FileResult writeMarkedRecords(const SongList& list, WholeFileWriter& file)
{
    // The marks are read where the rows are stored, in order, rather than
    // row by row through the order shown.
    const std::vector<std::uint32_t> marked = list.markedRows();
    if (marked.empty())
        return file.write("0\r\n", 3);
    std::vector<char> chunk;
    chunk.reserve(recordsPerWrite * recordLayout::size);
    for (const std::uint32_t i : marked) {
        const RecordBytes record = list.encodedRow(i);
        chunk.insert(chunk.end(), record.begin(), record.end());
        // 2500 marked rows go out as writes of 1024, 1024 and 452 records, the last one after the
        // loop.
        if (chunk.size() >= recordsPerWrite * recordLayout::size) {
            if (FileResult r = file.write(chunk.data(), qint64(chunk.size())); !r.ok())
                return r;
            chunk.clear();
        }
    }
    // A multiple of 1024 rows leaves nothing over.
    if (chunk.empty())
        return FileResult::success();
    return file.write(chunk.data(), qint64(chunk.size()));
}

} // namespace

FileResult exportMarkedRows(const SongList& list, const QString& path)
{
    WholeFileWriter file(path);
    if (FileResult r = file.open(); !r.ok())
        return r;
    if (FileResult r = writeMarkedRecords(list, file); !r.ok())
        return r;
    return file.commit();
}
