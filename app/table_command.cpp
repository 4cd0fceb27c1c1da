/*
 * Gets a difficulty table, matches the entries of the chosen levels against a song list, and turns
 * the outcome into CSV records or one summary line per level. The matches vector ties the steps
 * together: matchChosenEntries fills it with one element per entry of the whole table, chosen or
 * not, and the two output functions read it by the same index. They therefore need the same table
 * and choice, after a match that returned true.
 */
#include "app/table_command.h"

#include "fetch/table_fetcher.h"
#include "songdata/tables/chart_digest.h"
#include "songdata/tables/missing_entries.h"

#include <QEventLoop>

FetchedTable fetchTableNow(const QString& address)
{
    TableFetcher fetcher;
    FetchedTable result;
    QEventLoop loop;
    // quit ends only a loop that is already running, so the signal has to arrive once exec has
    // begun. The lambda writes to locals by reference, which is sound because this function does
    // not return before the loop ends.
    QObject::connect(&fetcher, &TableSource::fetched, &loop, [&](const FetchedTable& fetched) {
        result = fetched;
        loop.quit();
    });
    fetcher.fetch(address);
    loop.exec();
    return result;
}

namespace {

// The comparison is exact and case-sensitive: choosing "1" does not take in "12".
bool chosen(const TableChoice& choice, const QString& level)
{
    return choice.levels.isEmpty() || choice.levels.contains(level);
}

const char* statusName(EntryStatus status)
{
    // No default case, so a compiler can warn when a new status is not handled; a value outside
    // the enum still comes out as "missing".
    switch (status) {
    case EntryStatus::Found:
        return "found";
    case EntryStatus::Ambiguous:
        return "ambiguous";
    case EntryStatus::Missing:
        break;
    }
    return "missing";
}

// A text from the table for a line on stderr: a table comes from anywhere,
// and a line break or a terminal's escape in it must not break the line or
// reach the terminal as a command. Other characters (★, kana) stay.
QString printable(const QString& text)
{
    QString shown = text;
    for (QChar& c : shown) {
        // One character replaces one, so "a", line break, "b" is shown as "a?b".
        if (c.category() == QChar::Other_Control)
            c = u'?';
    }
    return shown;
}

} // namespace

bool matchChosenEntries(const DifficultyTable& table, const SongList& list,
                        const TableChoice& choice, std::vector<EntryMatch>& matches,
                        QString& message)
{
    // Checked before matches is touched, so a false return leaves the caller's vector as it was.
    for (const QString& level : choice.levels) {
        if (!table.levels.contains(level)) {
            message = QStringLiteral("the table has no level \"%1\"; its levels are %2")
                          .arg(level, printable(table.levels.join(QStringLiteral(", "))));
            return false;
        }
    }
    // Only the entries asked for are matched, so only their charts are read.
    DifficultyTable asked = table;
    // The copy keeps the table's other fields and takes only chosen entries, while at remembers
    // where each came from. With levels 1, 2, 1 and "1" chosen, at is {0, 2}, and found[1] goes
    // back to matches[2].
    asked.entries.clear();
    std::vector<std::size_t> at;
    for (std::size_t e = 0; e < table.entries.size(); ++e) {
        if (chosen(choice, table.entries[e].level)) {
            asked.entries.push_back(table.entries[e]);
            at.push_back(e);
        }
    }
    const ChartLocations& charts = choice.charts;
    const std::vector<EntryMatch> found =
        matchTable(asked, list, [&charts](const QString& location, bool withSha256) {
            return readChartDigest(charts.chartPath(location), withSha256);
        });
    // Entries not asked for keep a default EntryMatch, which says nothing about whether the list
    // holds them.
    matches.assign(table.entries.size(), EntryMatch{});
    for (std::size_t k = 0; k < at.size(); ++k)
        matches[at[k]] = found[k];
    return true;
}

bool writeTableCsv(const DifficultyTable& table, const std::vector<EntryMatch>& matches,
                   const TableChoice& choice, bool header, std::FILE* out)
{
    QByteArray csv;
    if (header)
        csv += "level,title,artist,md5,status,rows\r\n";
    for (std::size_t e = 0; e < table.entries.size(); ++e) {
        const TableEntry& entry = table.entries[e];
        if (!chosen(choice, entry.level))
            continue;
        QStringList rows;
        for (const std::uint32_t row : matches[e].rows)
            rows << QString::number(row + 1);
        csv += csvField(entry.level) + ',' + csvField(entry.title) + ',' + csvField(entry.artist) +
               ',' + csvField(entry.md5) + ',' + statusName(matches[e].status) + ',' +
               csvField(rows.join(u' ')) + "\r\n";
    }
    // The flush makes a write error show here and not after success was reported. With no header
    // and no chosen entry, nothing is written and the result is still true if the flush succeeds.
    return std::fwrite(csv.constData(), 1, std::size_t(csv.size()), out) ==
               std::size_t(csv.size()) &&
           std::fflush(out) == 0;
}

QStringList levelSummary(const DifficultyTable& table, const std::vector<EntryMatch>& matches,
                         const TableChoice& choice)
{
    QStringList lines;
    // The counts cover the whole table, but levels not chosen were never matched, so their figures
    // must be dropped.
    for (const LevelCounts& level : countByLevel(table, matches)) {
        if (!chosen(choice, level.level))
            continue;
        lines << QStringLiteral("%1%2: %3 %4, %5 found, %6 ambiguous, %7 missing")
                     .arg(printable(table.symbol), printable(level.level))
                     .arg(level.entries)
                     .arg(level.entries == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
                     .arg(level.found)
                     .arg(level.ambiguous)
                     .arg(level.missing);
    }
    return lines;
}
