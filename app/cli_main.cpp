#include "app/csv_rows.h"
#include "app/english_file_message.h"
#include "app/english_query_problem.h"
#include "app/english_table_message.h"
#include "app/marked_positions.h"
#include "app/native_arguments.h"
#include "app/out_of_memory.h"
#include "app/position_source.h"
#include "app/standard_streams.h"
#include "app/table_command.h"
#include "songdata/files/database_loader.h"
#include "songdata/files/jukebox_export.h"
#include "songdata/files/listed_rows.h"
#include "songdata/list/column_headers.h"
#include "songdata/list/song_filter.h"
#include "songdata/list/song_sort.h"
#include "songdata/parallel/thread_memory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstdio>
#include <new>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace {

enum Exit { Success = 0, BadInput = 1, Usage = 2 };

int fail(int status, const QString& message)
{
    std::fprintf(stderr, "torvin-cli: %s\n", qPrintable(message));
    return status;
}

// Said before anything is read: the CSV would go to the null device that
// stands in for a closed standard output.
const QString closedOutput =
    QStringLiteral("cannot write to standard output: standard output is closed");

// Options that take one value: a second one would silently replace the first.
const QStringList singleOptions{
    QStringLiteral("mark"),   QStringLiteral("marks-from"),  QStringLiteral("marks-from-table"),
    QStringLiteral("filter"), QStringLiteral("marked-from"), QStringLiteral("encoding")};

struct SortChoice
{
    int column = -1; // no sorting
    SortOrder order = SortOrder::Ascending;
};

// The sort asked for; one column at most, and a direction only with it,
// since a second column or a direction alone would be taken silently.
std::optional<SortChoice> sortChoice(const QCommandLineParser& parser, QString& error)
{
    SortChoice choice;
    const QStringList columns = parser.values(QStringLiteral("sort"));
    if (columns.size() > 1) {
        error = QStringLiteral("--sort is given twice; a list sorts by one column");
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("descending"))) {
        if (columns.isEmpty()) {
            error = QStringLiteral("--descending goes with --sort");
            return std::nullopt;
        }
        choice.order = SortOrder::Descending;
    }
    if (columns.isEmpty())
        return choice;
    bool ok = false;
    const int column = columns.front().toInt(&ok);
    if (!ok || column < 1 || column > cell::Count) {
        error = QStringLiteral("--sort wants a column from 1 to 11");
        return std::nullopt;
    }
    choice.column = column - 1;
    return choice;
}

// How --encoding asks the text to be shown: auto recognises UTF-8 over code
// page 932, cp932 is code page 932 alone, cp949 and gbk recognise UTF-8,
// then that encoding, then code page 932.
std::optional<DisplayEncoding> encodingChoice(const QCommandLineParser& parser)
{
    const QString name = parser.value(QStringLiteral("encoding"));
    if (!parser.isSet(QStringLiteral("encoding")) || name == QLatin1String("auto"))
        return DisplayEncoding{};
    if (name == QLatin1String("cp932"))
        return codePage932Only;
    if (name == QLatin1String("cp949"))
        return DisplayEncoding{true, ForeignEncoding::Cp949};
    if (name == QLatin1String("gbk"))
        return DisplayEncoding{true, ForeignEncoding::Gbk};
    return std::nullopt;
}

// What a command holds in memory the size of the database (the list it
// loads, the room its records are read into, the parts of the CSV), made
// once and left for the system to take back when the process ends instead
// of freed: at a million rows the list's 75 to 130 MB lie in pages that
// every core touched, and unmapping them took 10-15 ms on one thread (the
// read room's 16 MB 2.5 ms, the CSV's parts 2-3 ms), where the end of the
// process takes them back at no cost that shows. The pointer keeps each
// reachable, so that leak checkers do not count it as lost. One of each
// per process: a command asks for them once.
template <typename T, typename... Args> T& heldToTheEnd(Args&&... args)
{
    static T* const held = new T(std::forward<Args>(args)...);
    return *held;
}

// Sorting a large list needs room for its keys; without it the rows stay
// as they were and the command ends here. The sort orders the text as shown.
int loadSorted(const QString& path, const SortChoice& sort, DisplayEncoding shown, SongList& list)
{
    const FileResult loaded =
        loadDatabase(path, list, MissingDatabase::Fail, heldToTheEnd<ReadRoom>());
    if (!loaded.ok())
        return fail(BadInput, englishFileMessage(loaded));
    list.setDisplayEncoding(shown);
    if (sort.column < 0)
        return Success;
    try {
        sortRows(list, sort.column, sort.order);
    } catch (const std::bad_alloc&) {
        return fail(BadInput, QStringLiteral("not enough memory to sort the %1 rows of %2")
                                  .arg(list.recordCount())
                                  .arg(path));
    }
    return Success;
}

// The option taking text, not a file name, whose bytes do not survive the
// way into text (not UTF-8): a mistyped command, said as such.
std::optional<QString> textOptionNotUtf8(int argc, char* argv[])
{
#ifdef Q_OS_UNIX
    const QStringList textOptions{QStringLiteral("filter"), QStringLiteral("sort"),
                                  QStringLiteral("encoding"), QStringLiteral("level")};
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        if (QFile::encodeName(QFile::decodeName(bytes)) == bytes)
            continue;
        for (const QString& option : textOptions) {
            const QByteArray name = "--" + option.toLatin1();
            if (bytes.startsWith(name + '=') || (i > 1 && QByteArray(argv[i - 1]) == name))
                return option;
        }
    }
#else
    // Arguments reach the program as text there.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#endif
    return std::nullopt;
}

// Whether two names reach one existing file, by any spelling or link.
// By any spelling, link or hard link: a hard link to the database has a
// path of its own, and an export to it replaced the library with the list.
bool namesTheSameFile(const QString& a, const QString& b)
{
#ifdef Q_OS_UNIX
    struct stat first = {};
    struct stat second = {};
    if (::stat(QFile::encodeName(a).constData(), &first) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

// The start of a text for a one-line message: a list read from a file may
// hold anything, and a terminal must not get its control bytes.
QString excerpt(const QString& text)
{
    constexpr int shown = 40;
    QString start = text.left(shown);
    for (QChar& c : start) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            c = u'?';
    }
    return text.size() > shown ? start + QStringLiteral("...") : start;
}

void note(const QString& message)
{
    std::fprintf(stderr, "torvin-cli: %s\n", qPrintable(message));
}

// Marks the rows that the saved list holds; rows gets them, top to bottom.
// Records that are not rows of the database are counted, not failed.
int markFromSavedList(const QString& listPath, const QString& dbPath, SongList& list,
                      std::vector<std::uint32_t>& rows)
{
    SavedList saved;
    if (const FileResult read = readSavedList(listPath, saved); !read.ok())
        return fail(BadInput, englishFileMessage(read));
    const ListedRows listed = needingMemory(
        QStringLiteral("to match the records of %1 with the rows of %2").arg(listPath, dbPath),
        [&] {
            ListedRows found = findListedRows(list, saved);
            markListedRows(list, found);
            return found;
        });
    if (listed.notFound > 0)
        note(QStringLiteral("%1: %2 of its %3 records are not in %4")
                 .arg(listPath)
                 .arg(listed.notFound)
                 .arg(saved.recordCount)
                 .arg(dbPath));
    if (saved.cutBytes > 0)
        note(QStringLiteral("%1: the last %2 bytes are not a whole record and were skipped")
                 .arg(listPath)
                 .arg(saved.cutBytes));
    rows = listed.rows;
    return Success;
}

// The byte order mark and the header record, when asked for.
bool writeCsvStart(const QCommandLineParser& parser)
{
    if (parser.isSet(QStringLiteral("bom")) && std::fputs("\xEF\xBB\xBF", stdout) < 0)
        return false;
    return !parser.isSet(QStringLiteral("header")) || writeCsvRecord(columnHeaders(), stdout);
}

bool writeCsv(const SongList& list, const QCommandLineParser& parser)
{
    return writeCsvStart(parser) && writeCsvRows(list, stdout);
}

// The CSV of streamed records, after the byte order mark and header once
// the first rows come, so that a database that cannot be opened leaves
// standard output empty. Formatting that runs out of memory is said here,
// so that the line names what ran out; the loader says so of reading.
class StreamedCsv : public CsvRecordWriter
{
public:
    StreamedCsv(const QCommandLineParser& parser, DisplayEncoding shown)
        : CsvRecordWriter(shown, stdout), m_parser(parser)
    {}

    void start(std::size_t slot, std::size_t records) override
    {
        try {
            CsvRecordWriter::start(slot, records);
        } catch (const std::bad_alloc&) {
            m_formatted = false;
        }
    }

    bool add(std::size_t slot, const char* records, std::size_t count) override
    {
        if (!m_formatted)
            return false;
        try {
            return CsvRecordWriter::add(slot, records, count);
        } catch (const std::bad_alloc&) {
            m_formatted = false;
            return false;
        }
    }

    bool emit(std::size_t slot) override
    {
        if (!m_started && !writeStart())
            return false;
        m_written = CsvRecordWriter::emit(slot);
        return m_written;
    }

    bool writeStart()
    {
        m_started = true;
        m_written = writeCsvStart(m_parser);
        return m_written;
    }

    bool started() const { return m_started; }
    bool written() const { return m_written; }
    bool formatted() const { return m_formatted; }

private:
    const QCommandLineParser& m_parser;
    bool m_started = false;
    bool m_written = true;
    std::atomic<bool> m_formatted{true};
};

// Without a sort the rows go out as they are read, a few chunks at a time,
// so that a database of any size needs memory for those chunks only.
int streamRows(const QString& path, const QCommandLineParser& parser, DisplayEncoding shown)
{
    StreamedCsv& csv = heldToTheEnd<StreamedCsv>(parser, shown);
    const FileResult read = streamRecords(path, csv, heldToTheEnd<ReadRoom>());
    if (!csv.formatted())
        throw OutOfMemory{QStringLiteral("to write the rows of %1 as CSV").arg(path)};
    if (!read.ok())
        return fail(BadInput, englishFileMessage(read));
    if (!csv.started())
        csv.writeStart();
    if (!csv.written() || std::fflush(stdout) != 0)
        return fail(BadInput, QStringLiteral("cannot write to standard output"));
    return Success;
}

int rows(const QStringList& args, const QCommandLineParser& parser, const SortChoice& sort,
         DisplayEncoding shown)
{
    if (args.size() != 2)
        return fail(Usage, QStringLiteral("usage: torvin-cli rows DB [--sort N] [--descending] "
                                          "[--filter TEXT] [--marked-from LIST] [--header] "
                                          "[--bom] [--encoding auto|cp932|cp949|gbk]"));
#ifdef Q_OS_WIN
    // The CSV ends its records with CR LF itself; text mode would make that CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (standardOutputWasClosed())
        return fail(BadInput, closedOutput);
    // The filter is read before the database, so that a term it cannot
    // understand costs no load; a word that only looks like a field is a note.
    std::optional<SongQuery> filter;
    if (parser.isSet(QStringLiteral("filter"))) {
        filter.emplace(parser.value(QStringLiteral("filter")));
        for (const query::Problem& problem : filter->problems()) {
            if (problem.kind != query::Problem::NotAField)
                return fail(Usage, QStringLiteral("--filter: ") + englishQueryProblem(problem));
            std::fprintf(stderr, "torvin-cli: note: %s\n",
                         qPrintable(englishQueryProblem(problem)));
        }
    }
    const bool allRowsAsRead = sort.column < 0 && !parser.isSet(QStringLiteral("marked-from")) &&
                               !parser.isSet(QStringLiteral("filter"));
    if (allRowsAsRead)
        return streamRows(args[1], parser, shown);
    SongList& list = heldToTheEnd<SongList>();
    if (const int status = loadSorted(args[1], sort, shown, list); status != Success)
        return status;
    // Every row is read once, top to bottom: in the order they are stored,
    // if there is room to move them there. Without it they are read where
    // they are, which is only slower.
    try {
        list.storeAsShown();
    } catch (const std::bad_alloc&) {
    }
    if (parser.isSet(QStringLiteral("marked-from"))) {
        std::vector<std::uint32_t> listed;
        const int status =
            markFromSavedList(parser.value(QStringLiteral("marked-from")), args[1], list, listed);
        if (status != Success)
            return status;
        needingMemory(QStringLiteral("to keep the listed rows of %1").arg(args[1]),
                      [&] { list.keepRows(listed); });
    }
    if (filter)
        needingMemory(
            QStringLiteral("to filter the %1 rows of %2").arg(list.recordCount()).arg(args[1]),
            [&] { list.keepRows(filterRows(list, *filter)); });
    const bool written =
        needingMemory(QStringLiteral("to write the rows of %1 as CSV").arg(args[1]),
                      [&] { return writeCsv(list, parser); });
    if (!written)
        return fail(BadInput, QStringLiteral("cannot write to standard output"));
    return Success;
}

// The levels and chart folders the table options choose.
std::optional<TableChoice> tableChoice(const QCommandLineParser& parser, QString& error)
{
    TableChoice choice;
    choice.levels = parser.values(QStringLiteral("level"));
    for (const QString& text : parser.values(QStringLiteral("charts"))) {
        const auto remapping = ChartLocations::parseRemapping(text);
        if (!remapping) {
            error = QStringLiteral("--charts wants PREFIX=DIR, not \"%1\"").arg(excerpt(text));
            return std::nullopt;
        }
        choice.charts.add(*remapping);
    }
    return choice;
}

// Reads the table and matches the chosen levels against list.
int matchTableOption(const QString& address, const SongList& list, const TableChoice& choice,
                     DifficultyTable& table, std::vector<EntryMatch>& matches)
{
    FetchedTable fetched = fetchTableNow(address);
    if (!fetched.problem.ok())
        return fail(BadInput, englishTableMessage(fetched.problem));
    table = std::move(fetched.table);
    QString message;
    if (!matchChosenEntries(table, list, choice, matches, message))
        return fail(BadInput, message);
    return Success;
}

int tableRows(const QStringList& args, const QCommandLineParser& parser, DisplayEncoding shown)
{
    if (args.size() != 3)
        return fail(Usage, QStringLiteral("usage: torvin-cli table TABLE DB [--level L]... "
                                          "[--charts PREFIX=DIR] [--header]"));
    QString error;
    const auto choice = tableChoice(parser, error);
    if (!choice)
        return fail(Usage, error);
#ifdef Q_OS_WIN
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (standardOutputWasClosed())
        return fail(BadInput, closedOutput);
    SongList& list = heldToTheEnd<SongList>();
    if (const int status = loadSorted(args[2], SortChoice{}, shown, list); status != Success)
        return status;
    DifficultyTable table;
    std::vector<EntryMatch> matches;
    if (const int status = matchTableOption(args[1], list, *choice, table, matches);
        status != Success)
        return status;
    if (!writeTableCsv(table, matches, *choice, parser.isSet(QStringLiteral("header")), stdout))
        return fail(BadInput, QStringLiteral("cannot write to standard output"));
    for (const QString& line : levelSummary(table, matches, *choice))
        note(line);
    return Success;
}

// Marks the found rows of the table's chosen levels; ambiguous entries are
// left for the user to settle, and said so.
int markFromTable(const QString& address, const QCommandLineParser& parser, SongList& list)
{
    QString error;
    const auto choice = tableChoice(parser, error);
    if (!choice)
        return fail(Usage, error);
    DifficultyTable table;
    std::vector<EntryMatch> matches;
    if (const int status = matchTableOption(address, list, *choice, table, matches);
        status != Success)
        return status;
    int ambiguous = 0;
    for (const EntryMatch& match : matches) {
        ambiguous += match.status == EntryStatus::Ambiguous ? 1 : 0;
        if (match.status != EntryStatus::Found)
            continue;
        for (const std::uint32_t row : match.rows) {
            if (!list.isMarked(row))
                list.toggleMark(row);
        }
    }
    if (ambiguous > 0)
        note(QStringLiteral("%1: %2 %3 not settled to one chart and left unmarked; "
                            "torvin-cli table lists the candidates")
                 .arg(address)
                 .arg(ambiguous)
                 .arg(ambiguous == 1 ? QStringLiteral("entry is") : QStringLiteral("entries are")));
    return Success;
}

QString badPositionList(const QString& item)
{
    return QStringLiteral("--mark wants positions such as 2,5,9 or 1-1000, not \"%1\"")
        .arg(excerpt(item));
}

// Marks the rows at the positions of the list; a list that is bad or reaches
// past the rows marks nothing.
int markPositions(PositionSource& positions, const QString& path, SongList& list)
{
    const QString doing = QStringLiteral("to mark the positions of --mark among the %1 rows of %2")
                              .arg(list.recordCount())
                              .arg(path);
    QString error;
    PositionSource::Outcome read = PositionSource::Outcome::Read;
    std::optional<PositionRange> outside;
    const std::vector<PositionRange> marked = needingMemory(doing, [&] {
        MarkedPositions marks(list.recordCount());
        read = positions.read([&](PositionRange range) { marks.add(range); }, error);
        outside = marks.outOfRange();
        return read == PositionSource::Outcome::Read && !outside ? marks.ranges()
                                                                 : std::vector<PositionRange>();
    });
    if (read == PositionSource::Outcome::CannotRead)
        return fail(BadInput, error);
    if (read == PositionSource::Outcome::Bad)
        return fail(Usage, badPositionList(error));
    if (outside)
        return fail(BadInput, QStringLiteral("position %1 is out of range: %2 has %3 rows")
                                  .arg(outside->last)
                                  .arg(path)
                                  .arg(list.recordCount()));
    for (const PositionRange& range : marked) {
        for (std::size_t p = range.first; p <= range.last; ++p)
            list.toggleMark(p - 1);
    }
    return Success;
}

int exportRows(const QStringList& args, const QCommandLineParser& parser, const SortChoice& sort,
               DisplayEncoding shown)
{
    const bool fromList = parser.isSet(QStringLiteral("marks-from"));
    const bool fromTable = parser.isSet(QStringLiteral("marks-from-table"));
    if (args.size() != 3 || (!parser.isSet(QStringLiteral("mark")) && !fromList && !fromTable))
        return fail(Usage, QStringLiteral("usage: torvin-cli export DB OUT --mark LIST "
                                          "[--marks-from LIST.zjl] [--marks-from-table TABLE "
                                          "[--level L]... [--charts PREFIX=DIR]] [--sort N] "
                                          "[--descending] "
                                          "[--encoding auto|cp932|cp949|gbk]"));
    if (args[2].isEmpty())
        return fail(Usage, QStringLiteral("the name of the output file is empty"));
    if (namesClosedStandardOutput(args[2]))
        return fail(BadInput,
                    QStringLiteral("cannot write to %1: standard output is closed").arg(args[2]));
    if (namesTheSameFile(args[1], args[2]))
        return fail(BadInput, QStringLiteral("%1 is the database itself: the list would replace "
                                             "it; name another file")
                                  .arg(args[2]));
    for (const QString& option : {QStringLiteral("level"), QStringLiteral("charts")}) {
        if (!fromTable && parser.isSet(option))
            return fail(Usage, QStringLiteral("--%1 goes with --marks-from-table").arg(option));
    }
    // An argument is checked, and a file opened, before the load, so that
    // a list that is wrong or missing costs no load; a file is read after it,
    // a piece at a time, straight into the rows' marks.
    PositionSource positions(parser.value(QStringLiteral("mark")));
    QString error;
    if (!positions.open(error))
        return fail(BadInput, error);
    if (positions.isArgument() &&
        positions.read([](PositionRange) {}, error) == PositionSource::Outcome::Bad)
        return fail(Usage, badPositionList(error));
    SongList& list = heldToTheEnd<SongList>();
    if (const int status = loadSorted(args[1], sort, shown, list); status != Success)
        return status;
    if (const int status = markPositions(positions, args[1], list); status != Success)
        return status;
    if (fromList) {
        std::vector<std::uint32_t> listed;
        const int status =
            markFromSavedList(parser.value(QStringLiteral("marks-from")), args[1], list, listed);
        if (status != Success)
            return status;
    }
    if (fromTable) {
        const QString table = parser.value(QStringLiteral("marks-from-table"));
        const int status = needingMemory(
            QStringLiteral("to match the table %1 with the rows of %2").arg(table, args[1]),
            [&] { return markFromTable(table, parser, list); });
        if (status != Success)
            return status;
    }
    const FileResult written = needingMemory(QStringLiteral("to write %1").arg(args[2]),
                                             [&] { return exportMarkedRows(list, args[2]); });
    if (!written.ok())
        return fail(BadInput, englishFileMessage(written));
    return Success;
}

// An option of the other command, which would do nothing here.
QString misplacedOption(const QString& command, const QCommandLineParser& parser)
{
    const bool rows = command == QLatin1String("rows");
    const bool table = command == QLatin1String("table");
    const QStringList tableOptions{QStringLiteral("level"), QStringLiteral("charts")};
    const QStringList others =
        rows ? QStringList{QStringLiteral("mark"), QStringLiteral("marks-from"),
                           QStringLiteral("marks-from-table")} +
                   tableOptions
        : table ? QStringList{QStringLiteral("mark"),
                              QStringLiteral("marks-from"),
                              QStringLiteral("marks-from-table"),
                              QStringLiteral("filter"),
                              QStringLiteral("marked-from"),
                              QStringLiteral("bom"),
                              QStringLiteral("sort"),
                              QStringLiteral("descending")}
                : QStringList{QStringLiteral("filter"), QStringLiteral("marked-from"),
                              QStringLiteral("header"), QStringLiteral("bom")};
    for (const QString& option : others) {
        if (parser.isSet(option))
            return option;
    }
    return {};
}

// A file or table named by nothing (an empty argument, a variable that was
// not set) is a mistyped command: said so, rather than as a file "" that is
// not there or an address that names nothing.
QString emptyName(const QStringList& args, const QCommandLineParser& parser)
{
    const bool table = args[0] == QLatin1String("table");
    const QString noDatabase = QStringLiteral("the name of the database is empty");
    const QString noTable = QStringLiteral("the table's address is empty");
    if (table && args.size() > 1 && args[1].trimmed().isEmpty())
        return noTable;
    if (const qsizetype database = table ? 2 : 1;
        args.size() > database && args[database].isEmpty())
        return noDatabase;
    for (const QString& option : {QStringLiteral("marked-from"), QStringLiteral("marks-from")}) {
        if (parser.isSet(option) && parser.value(option).isEmpty())
            return QStringLiteral("--%1: the name of the list is empty").arg(option);
    }
    if (parser.isSet(QStringLiteral("marks-from-table")) &&
        parser.value(QStringLiteral("marks-from-table")).trimmed().isEmpty())
        return QStringLiteral("--marks-from-table: ") + noTable;
    return {};
}

int run(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("torvin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TORVIN_VERSION));

    if (const auto option = textOptionNotUtf8(argc, argv))
        return fail(Usage, QStringLiteral("--%1: its text is not valid UTF-8").arg(*option));
    if (const auto unusable = firstUnusableArgument(argc, argv))
        return fail(BadInput, englishFileMessage(FileResult::failure(FileError::UnusableName,
                                                                     FileAction::Read, *unusable)));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lists the songs of a BMS song database and writes jukebox lists."));
    // Not addHelpOption(): it also lists --help-all, whose Qt options this
    // program does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    parser.addOption(help);
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("rows DB: print every row as CSV\n"
                                                "export DB OUT: write the marked rows to OUT\n"
                                                "table TABLE DB: list a difficulty table's "
                                                "charts and the rows that hold them"));
    parser.addOption({QStringLiteral("sort"),
                      QStringLiteral("Sort by list column N (1 to 11, in header order)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("descending"), QStringLiteral("Sort in descending order.")});
    parser.addOption({QStringLiteral("mark"),
                      QStringLiteral("Mark the rows at these 1-based positions, e.g. 2,5,9 or "
                                     "1-1000; @FILE reads them from FILE, - from standard "
                                     "input."),
                      QStringLiteral("LIST")});
    parser.addOption({QStringLiteral("marks-from"),
                      QStringLiteral("export: also mark the rows whose records the jukebox list "
                                     "LIST holds."),
                      QStringLiteral("LIST")});
    parser.addOption({QStringLiteral("marks-from-table"),
                      QStringLiteral("export: also mark the rows that hold a chart of the "
                                     "difficulty table TABLE (a file or an http or https "
                                     "address) found once; ambiguous ones are not marked."),
                      QStringLiteral("TABLE")});
    parser.addOption({QStringLiteral("level"),
                      QStringLiteral("table, --marks-from-table: only the charts of level L "
                                     "(repeat for more)."),
                      QStringLiteral("L")});
    parser.addOption({QStringLiteral("charts"),
                      QStringLiteral("table, --marks-from-table: read the chart files of "
                                     "locations beginning with PREFIX under DIR."),
                      QStringLiteral("PREFIX=DIR")});
    parser.addOption({QStringLiteral("filter"),
                      QStringLiteral("rows: only the rows whose title, artist, genre or location "
                                     "hold every word of TEXT, as the find bar matches them."),
                      QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("marked-from"),
                      QStringLiteral("rows: only the rows whose records the jukebox list LIST "
                                     "holds, marked."),
                      QStringLiteral("LIST")});
    parser.addOption(
        {QStringLiteral("header"),
         QStringLiteral("rows: write the eleven column names first; table: the field names.")});
    parser.addOption(
        {QStringLiteral("bom"),
         QStringLiteral("rows: start with a UTF-8 byte order mark, for spreadsheets.")});
    parser.addOption({QStringLiteral("encoding"),
                      QStringLiteral("How text that is not code page 932 is shown, sorted and "
                                     "found: auto (the default) recognises UTF-8; cp932 reads "
                                     "everything as code page 932; cp949 and gbk recognise "
                                     "UTF-8, then Korean CP949 or Chinese GBK. Exported bytes "
                                     "stay as loaded."),
                      QStringLiteral("NAME")});
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(Usage, parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(Success);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    const auto shown = encodingChoice(parser);
    if (!shown)
        return fail(Usage, QStringLiteral("--encoding wants auto, cp932, cp949 or gbk, not \"%1\"")
                               .arg(parser.value(QStringLiteral("encoding"))));
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return fail(Usage, QStringLiteral("no command given; try --help"));
    if (const QString option = misplacedOption(args[0], parser); !option.isEmpty())
        return fail(Usage, QStringLiteral("--%1 does not go with %2").arg(option, args[0]));
    for (const QString& option : singleOptions) {
        if (parser.values(option).size() > 1)
            return fail(Usage, QStringLiteral("--%1 is given more than once").arg(option));
    }
    const QStringList commands{QStringLiteral("rows"), QStringLiteral("export"),
                               QStringLiteral("table")};
    if (commands.contains(args[0])) {
        if (const QString empty = emptyName(args, parser); !empty.isEmpty())
            return fail(Usage, empty);
    }
    QString sortError;
    const auto sort = sortChoice(parser, sortError);
    if (!sort)
        return fail(Usage, sortError);
    if (args[0] == QLatin1String("rows"))
        return rows(args, parser, *sort, *shown);
    if (args[0] == QLatin1String("export"))
        return exportRows(args, parser, *sort, *shown);
    if (args[0] == QLatin1String("table"))
        return needingMemory(QStringLiteral("to match the table %1").arg(args.value(1)),
                             [&] { return tableRows(args, parser, *shown); });
    return fail(Usage, QStringLiteral("unknown command \"%1\"; try --help").arg(args[0]));
}

} // namespace

int main(int argc, char* argv[])
{
    keepStandardStreamsOpen();
    boundThreadMemory();
    try {
        return run(argc, argv);
    } catch (const OutOfMemory& failure) {
        return fail(BadInput, QStringLiteral("not enough memory ") + failure.doing);
    } catch (const std::bad_alloc&) {
        return fail(BadInput, QStringLiteral("not enough memory to start"));
    }
}
