// A database and a jukebox list made of its rows: reading the list back and
// finding its records among the rows.
//
// The input is the rows (fuzz_rows.h) followed by the list: its last byte n
// says that the n bytes before it describe the list's records, one byte
// each. A byte b names row b / 2 mod (rows + 1), as the export writes it
// (b even) or with the bytes it was loaded from (b odd); the one past the
// last row stands for a record of no row. Options bit 6 adds a cut record
// (as many bytes as the last list byte says, less than a record) or, for a
// list of no records, the "0\r\n" of an empty list. Bit 7 marks the rows that
// the list names, exports them and continues the list on a fresh load.
//
// Checked: the list read back holds the records written, each distinct one
// once with its copies, in the order of their first copy; the rows found are
// those of a plain model of the rule (a row is listed when its record as
// loaded or as the export writes it equals a list record; each copy stands
// for one row, the topmost first); an exported list, read and found again, marks rows with
// the same records as the marks it was written from, none missing.
#include "fuzz_rows.h"
#include "songdata/files/jukebox_export.h"
#include "songdata/files/listed_rows.h"
#include "songdata/files/saved_list.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace {

std::string text(const RecordBytes& bytes)
{
    return std::string(bytes.data(), bytes.size());
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

SavedList read(const QString& path)
{
    SavedList saved;
    if (!readSavedList(path, saved).ok())
        std::abort();
    return saved;
}

void checkRead(const SavedList& saved, const std::vector<RecordBytes>& written, qint64 cut)
{
    if (saved.recordCount != written.size() || saved.cutBytes != cut)
        std::abort();
    std::vector<RecordBytes> firsts;
    std::map<std::string, std::size_t> copies;
    for (const RecordBytes& record : written) {
        if (copies[text(record)]++ == 0)
            firsts.push_back(record);
    }
    if (saved.entries.size() != firsts.size())
        std::abort();
    for (std::size_t i = 0; i < firsts.size(); ++i) {
        if (saved.entries[i].bytes != firsts[i] ||
            saved.entries[i].copies != copies[text(firsts[i])])
            std::abort();
    }
}

// The rows a list marks, by the rule, one list copy per row, topmost first:
// a row takes a copy of its record as it was loaded while one is left, and
// else one of its record as the export writes it.
ListedRows model(const SongList& list, const std::vector<RecordBytes>& loaded,
                 const SavedList& saved)
{
    std::map<std::string, std::size_t> left;
    for (const SavedList::Entry& entry : saved.entries)
        left[text(entry.bytes)] = entry.copies;
    const auto take = [&left](const std::string& record) {
        const auto found = left.find(record);
        if (found == left.end() || found->second == 0)
            return false;
        --found->second;
        return true;
    };
    ListedRows listed;
    for (std::size_t row = 0; row < list.recordCount(); ++row) {
        if (take(text(loaded[row])) || take(text(list.encodedRow(row))))
            listed.rows.push_back(std::uint32_t(row));
    }
    listed.found = listed.rows.size();
    listed.notFound = saved.recordCount - listed.found;
    return listed;
}

void checkFound(const ListedRows& found, const ListedRows& expected)
{
    if (found.rows != expected.rows || found.found != expected.found ||
        found.notFound != expected.notFound)
        std::abort();
}

std::multiset<std::string> exportedRecords(const SongList& list,
                                           const std::vector<std::uint32_t>& rows)
{
    std::multiset<std::string> records;
    for (const std::uint32_t row : rows)
        records.insert(text(list.encodedRow(row)));
    return records;
}

void checkContinued(SongList& list, const std::vector<RecordBytes>& loaded,
                    const std::vector<std::size_t>& named, const QString& path)
{
    for (const std::size_t row : named) {
        if (!list.isMarked(row))
            list.toggleMark(row);
    }
    std::vector<std::uint32_t> marked;
    for (std::size_t row = 0; row < list.recordCount(); ++row) {
        if (list.isMarked(row))
            marked.push_back(std::uint32_t(row));
    }
    if (!exportMarkedRows(list, path).ok())
        std::abort();
    SongList fresh = fuzzRows::listOf(loaded, list.displayEncoding());
    const ListedRows found = findListedRows(fresh, read(path));
    if (found.found != marked.size() || found.notFound != 0 ||
        exportedRecords(fresh, found.rows) != exportedRecords(list, marked))
        std::abort();
    markListedRows(fresh, found);
    for (std::size_t row = 0; row < fresh.recordCount(); ++row) {
        const bool listed = std::binary_search(found.rows.begin(), found.rows.end(), row);
        if (fresh.isMarked(row) != listed)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const unsigned char options = data[0];
    const std::size_t listBytes = std::min<std::size_t>(data[size - 1], size - 2);
    const unsigned char* const listBegin = data + size - 1 - listBytes;
    const std::vector<RecordBytes> loaded =
        fuzzRows::recordsOf(options & 0x3F, data + 1, std::size_t(listBegin - data - 1));
    SongList list = fuzzRows::listOf(loaded, fuzzRows::encodingOf(options));

    RecordBytes stranger = fuzzRows::blankRecord();
    std::fill_n(stranger.data(), 3, '\xFF'); // no row is this
    std::vector<RecordBytes> written;
    std::vector<std::size_t> named;
    for (std::size_t i = 0; i < listBytes; ++i) {
        const std::size_t row = std::size_t(listBegin[i] / 2) % (list.recordCount() + 1);
        if (row == list.recordCount()) {
            written.push_back(stranger);
            continue;
        }
        named.push_back(row);
        written.push_back(listBegin[i] % 2 == 0 ? list.encodedRow(row) : loaded[row]);
    }
    QByteArray file;
    for (const RecordBytes& record : written)
        file.append(record.data(), recordLayout::size);
    qint64 cut = 0;
    if (options & 64) {
        if (written.empty()) {
            file.append("0\r\n");
        } else {
            cut = data[size - 1] % recordLayout::size;
            file.append(qsizetype(cut), 'x');
        }
    }

    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.zjl"));
    write(path, file);
    const SavedList saved = read(path);
    checkRead(saved, written, cut);
    checkFound(findListedRows(list, saved), model(list, loaded, saved));
    if (options & 128)
        checkContinued(list, loaded, named, dir.filePath(QStringLiteral("continued.zjl")));
    return 0;
}
