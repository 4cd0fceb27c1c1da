// Any document as a difficulty table: the reader never fails but with an
// error, the table it makes holds each level once and each entry under a
// level it lists, digests are lower-case hex or nothing, the natural order
// of levels is antisymmetric, and matching the table against a few rows
// gives answers that agree with their rows.
#include "songdata/tables/table_document.h"
#include "songdata/tables/table_matching.h"

#include <QSet>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool isDigest(const QString& text, int length)
{
    if (text.isEmpty())
        return true;
    if (text.size() != length)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

const SongList& fewRows()
{
    static const SongList list = [] {
        SongList l;
        for (const char* title : {"A", "B", "A", "&amp;", "\x82\xA0"}) {
            SongRecord r;
            r.title = QString::fromLatin1(title);
            r.artist = QStringLiteral("x");
            r.location = QString::fromLatin1(title);
            l.append(r);
        }
        return l;
    }();
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TableDocument document =
        readTableDocument(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (document.error != TableError::None)
        return 0;
    const DifficultyTable table = assembleTable(document.header, document.kind == DocumentKind::Data
                                                                     ? document.entries
                                                                     : std::vector<TableEntry>{});
    const QSet<QString> levels(table.levels.begin(), table.levels.end());
    require(levels.size() == table.levels.size());
    for (const TableEntry& entry : table.entries) {
        require(levels.contains(entry.level));
        require(isDigest(entry.md5, 32) && isDigest(entry.sha256, 64));
    }
    for (qsizetype i = 0; i + 1 < table.levels.size() && i < 64; ++i) {
        const int ab = compareNaturally(table.levels[i], table.levels[i + 1]);
        const int ba = compareNaturally(table.levels[i + 1], table.levels[i]);
        require((ab > 0) == (ba < 0) && (ab == 0) == (ba == 0));
    }
    const auto matches = matchTable(table, fewRows(), {});
    require(matches.size() == table.entries.size());
    for (const EntryMatch& match : matches)
        require((match.status == EntryStatus::Missing) == match.rows.empty());
    return 0;
}
