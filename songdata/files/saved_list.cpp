#include "songdata/files/saved_list.h"

#include "songdata/files/file_open.h"
#include "songdata/files/record_index.h"

#include <QFile>
#include <cstring>
#include <new>

namespace {

constexpr qint64 recordsPerRead = 1024;
constexpr char emptyList[] = "0\r\n";

// Entries by their bytes, in the list's index. The index holds entry
// numbers, so it stays valid while the entries grow.
class Collector
{
public:
    // Room for as many entries as the file holds records, so that half a
    // million of them are not copied again and again as the list grows.
    Collector(SavedList& list, qint64 records) : m_list(list)
    {
        m_list.entries.reserve(std::size_t(records));
        m_list.index.reserve(std::size_t(records));
    }

    // Adds count records one after the other; their hashes come first, so
    // that each one's slot is on its way before it is looked at.
    void add(const char* records, std::size_t count)
    {
        m_hashes.resize(count);
        for (std::size_t r = 0; r < count; ++r) {
            m_hashes[r] = RecordIndex::hashOf(records + r * recordLayout::size);
            m_list.index.prefetch(m_hashes[r]);
        }
        for (std::size_t r = 0; r < count; ++r)
            addOne(records + r * recordLayout::size, m_hashes[r]);
    }

private:
    void addOne(const char* bytes, std::uint64_t hash)
    {
        ++m_list.recordCount;
        SavedList::Entry& entry = m_list.entries.emplace_back();
        std::memcpy(entry.bytes.data(), bytes, recordLayout::size);
        entry.copies = 1;
        const auto added = std::uint32_t(m_list.entries.size() - 1);
        const std::uint32_t held = m_list.index.insert(
            added, hash, [this](std::uint32_t i) { return m_list.entries[i].bytes.data(); });
        if (held != added) {
            m_list.entries.pop_back();
            ++m_list.entries[held].copies;
        }
    }

    SavedList& m_list;
    std::vector<std::uint64_t> m_hashes;
};

FileResult readRecords(QFile& file, const QString& path, SavedList& list)
{
    qint64 left = file.size();
    std::vector<char> buffer(recordsPerRead * recordLayout::size);
    Collector collector(list, left / recordLayout::size);
    qint64 filled = 0;
    while (left > 0) {
        const qint64 got =
            file.read(buffer.data() + filled, std::min(left, qint64(buffer.size()) - filled));
        if (got < 0)
            return FileResult::failure(FileError::Failed, FileAction::Read, path,
                                       file.errorString());
        if (got == 0)
            break; // shorter than it was: keep what there is
        left -= got;
        filled += got;
        const qint64 whole = filled / recordLayout::size;
        collector.add(buffer.data(), std::size_t(whole));
        const qint64 rest = filled - whole * recordLayout::size;
        std::memmove(buffer.data(), buffer.data() + whole * recordLayout::size, std::size_t(rest));
        filled = rest;
    }
    const bool empty =
        list.recordCount == 0 && filled == 3 && std::memcmp(buffer.data(), emptyList, 3) == 0;
    list.cutBytes = empty ? 0 : filled;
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
