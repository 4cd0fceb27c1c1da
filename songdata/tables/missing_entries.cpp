/*
 * Builds a CSV of the table entries whose match came out as Missing and writes it to a file, each
 * field quoted only where its content calls for it.
 */
#include "songdata/tables/missing_entries.h"

#include "songdata/files/whole_file_writer.h"

QByteArray csvField(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    if (!utf8.contains(',') && !utf8.contains('"') && !utf8.contains('\n') && !utf8.contains('\r'))
        return utf8;
    utf8.replace("\"", "\"\"");
    return '"' + utf8 + '"';
}

namespace {

QByteArray csvLine(const QStringList& fields)
{
    QByteArray line;
    for (const QString& field : fields) {
        // The address test tells the first field from the rest: after an empty first field the
        // line is still empty, yet the second field needs its comma.
        if (!line.isEmpty() || &field != &fields.front())
            line += ',';
        line += csvField(field);
    }
    return line + "\r\n";
}

} // namespace

QByteArray missingEntriesCsv(const DifficultyTable& table, const std::vector<EntryMatch>& matches,
                             const QStringList& levels)
{
    QByteArray csv =
        csvLine({QStringLiteral("level"), QStringLiteral("title"), QStringLiteral("artist"),
                 QStringLiteral("md5"), QStringLiteral("url"), QStringLiteral("url_diff")});
    // Entry and match pair up by index. Entries past the end of matches have no result yet and are
    // left out rather than listed as missing.
    for (std::size_t e = 0; e < table.entries.size() && e < matches.size(); ++e) {
        const TableEntry& entry = table.entries[e];
        if (matches[e].status != EntryStatus::Missing ||
            (!levels.isEmpty() && !levels.contains(entry.level)))
            continue;
        csv +=
            csvLine({entry.level, entry.title, entry.artist, entry.md5, entry.url, entry.urlDiff});
    }
    return csv;
}

FileResult writeMissingEntries(const QString& path, const DifficultyTable& table,
                               const std::vector<EntryMatch>& matches, const QStringList& levels)
{
    const QByteArray csv = missingEntriesCsv(table, matches, levels);
    WholeFileWriter writer(path);
    if (FileResult opened = writer.open(); !opened.ok())
        return opened;
    // The first failure is returned at once, so commit is reached only after the write succeeded.
    if (FileResult written = writer.write(csv.constData(), csv.size()); !written.ok())
        return written;
    return writer.commit();
}
