#include "songdata/files/saved_list.h"

#include "songdata/files/file_open.h"

#include <QFile>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_set>

namespace {

constexpr qint64 recordsPerRead = 1024;
constexpr char emptyList[] = "0\r\n";

// Entries by their bytes. The set holds entry numbers, so it stays valid
// while the entries grow.
class Collector
{
public:
    explicit Collector(SavedList& list)
        : m_list(list), m_index(64, Hash{&list.entries}, Same{&list.entries})
    {}

    void add(const char* bytes)
    {
        ++m_list.recordCount;
        SavedList::Entry entry;
        std::memcpy(entry.bytes.data(), bytes, recordLayout::size);
        entry.copies = 1;
        m_list.entries.push_back(entry);
        const auto [at, added] = m_index.insert(m_list.entries.size() - 1);
        if (!added) {
            m_list.entries.pop_back();
            ++m_list.entries[*at].copies;
        }
    }

private:
    using Entries = std::vector<SavedList::Entry>;
    struct Hash
    {
        const Entries* entries;
        std::size_t operator()(std::size_t i) const
        {
            const RecordBytes& b = (*entries)[i].bytes;
            return std::hash<std::string_view>()(std::string_view(b.data(), b.size()));
        }
    };
    struct Same
    {
        const Entries* entries;
        bool operator()(std::size_t a, std::size_t b) const
        {
            return (*entries)[a].bytes == (*entries)[b].bytes;
        }
    };

    SavedList& m_list;
    std::unordered_set<std::size_t, Hash, Same> m_index;
};

FileResult readRecords(QFile& file, const QString& path, SavedList& list)
{
    qint64 left = file.size();
    std::vector<char> buffer(recordsPerRead * recordLayout::size);
    Collector collector(list);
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
        for (qint64 r = 0; r < whole; ++r)
            collector.add(buffer.data() + r * recordLayout::size);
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
