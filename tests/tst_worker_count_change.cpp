#include "app/csv_rows.h"
#include "songdata/files/database_loader.h"
#include "songdata/list/song_list.h"
#include "songdata/list/song_sort.h"
#include "songdata/parallel/parallel_for.h"
#include "tests/record_fixture.h"
#include "tests/written_text.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <optional>
#include <vector>

// The worker count can change while a step runs (a container's CPU set
// resized, taskset -p, a core taken offline). Each step that keeps something
// per part must cut its parts once and keep to them: these tests answer every
// reading of the count differently and check that the steps still give what
// they give on one fixed count.

namespace {

std::vector<std::size_t> answers;
std::atomic<std::size_t> readings{0};

std::size_t nextAnswer()
{
    return answers[readings++ % answers.size()];
}

// Answers the worker count from a sequence while alive; the machine's count
// again afterwards.
class ChangingWorkerCount
{
public:
    explicit ChangingWorkerCount(std::vector<std::size_t> sequence)
    {
        answers = std::move(sequence);
        readings = 0;
        setWorkerCountForTesting(&nextAnswer);
    }
    ~ChangingWorkerCount() { setWorkerCountForTesting(nullptr); }
    ChangingWorkerCount(const ChangingWorkerCount&) = delete;
    ChangingWorkerCount& operator=(const ChangingWorkerCount&) = delete;
};

std::size_t oneWorker()
{
    return 1;
}

// Enough rows for eight parts of every step (the sort cuts the largest,
// 16384 rows), titles long enough to need their folded copies, several charts
// per song.
QByteArray manyRecords()
{
    constexpr int count = 8 * 16384 + 1234;
    QByteArray all;
    all.reserve(count * recordLayout::size);
    std::uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int songNumber = int(seed >> 16) % 50000;
        const QString title = (songNumber % 3 == 0 ? QStringLiteral("Long Title Of Song %1")
                                                   : QStringLiteral("long title of song %1"))
                                  .arg(songNumber);
        RawRecord r = song(title, int(seed >> 8) % 13, float(songNumber % 400) + 0.5f);
        r.artist(QByteArray::number(int(seed % 977)));
        all += r.bytes;
    }
    return all;
}

SongList packed(const QByteArray& records)
{
    SongList list;
    list.appendEncodedRecords(records.constData(),
                              std::size_t(records.size()) / recordLayout::size);
    return list;
}

// Every byte the list would write, and every cell it shows.
QByteArray contents(const SongList& list)
{
    QByteArray all;
    for (std::size_t i = 0; i < list.recordCount(); ++i) {
        const RecordBytes bytes = list.encodedRow(i);
        all.append(bytes.data(), qsizetype(bytes.size()));
        for (int column = 0; column < cell::Count; ++column)
            all += list.cell(i, column).toUtf8();
    }
    return all;
}

QByteArray csvOf(const QByteArray& records)
{
    return writtenText([&records](std::FILE* out) {
        CsvRecordWriter writer(DisplayEncoding{}, out);
        return writer.write(records.constData(), std::size_t(records.size()) / recordLayout::size);
    });
}

} // namespace

Q_DECLARE_METATYPE(std::vector<std::size_t>)

class TestWorkerCountChange : public QObject
{
    Q_OBJECT

    QByteArray m_records;
    QByteArray m_packed;
    QByteArray m_csv;
    std::vector<std::vector<std::uint32_t>> m_orders;

    static constexpr int sortedColumns[] = {cell::Title, cell::Bpm};

private Q_SLOTS:
    void initTestCase()
    {
        m_records = manyRecords();
        setWorkerCountForTesting(&oneWorker);
        const SongList list = packed(m_records);
        m_packed = contents(list);
        m_csv = csvOf(m_records);
        for (const int column : sortedColumns)
            m_orders.push_back(sortedOrder(list, column, SortOrder::Ascending));
        setWorkerCountForTesting(nullptr);
        QVERIFY(!m_csv.isEmpty());
    }

    void steps_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<std::vector<std::size_t>>("sequence");
        const std::pair<const char*, std::vector<std::size_t>> sequences[] = {
            {"grows", {1, 8}}, {"shrinks", {8, 1}}, {"jumps about", {3, 8, 2, 7, 1, 5}}};
        for (const char* step : {"loading", "packing", "csv", "sort"})
            for (const auto& [name, sequence] : sequences)
                QTest::addRow("%s, %s", step, name) << QString::fromLatin1(step) << sequence;
    }

    // The loading reads a slice of the file per part; the packing measures
    // its parts' text in one pass and copies it in a second; the CSV writer
    // keeps a room per part; the sort keeps folded texts, counts and buckets
    // per part.
    void steps()
    {
        QFETCH(QString, step);
        QFETCH(std::vector<std::size_t>, sequence);
        std::optional<SongList> list;
        if (step == QLatin1String("sort")) {
            setWorkerCountForTesting(&oneWorker);
            list.emplace(packed(m_records));
        }
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("db.sdb"));
        QVERIFY(writeFile(db, m_records));
        const ChangingWorkerCount changing(sequence);
        if (step == QLatin1String("loading")) {
            SongList loaded;
            QVERIFY(loadDatabase(db, loaded).ok());
            QVERIFY(contents(loaded) == m_packed);
        } else if (step == QLatin1String("packing")) {
            QVERIFY(contents(packed(m_records)) == m_packed);
        } else if (step == QLatin1String("csv")) {
            QVERIFY(csvOf(m_records) == m_csv);
        } else {
            for (std::size_t k = 0; k < std::size(sortedColumns); ++k)
                QVERIFY2(sortedOrder(*list, sortedColumns[k], SortOrder::Ascending) == m_orders[k],
                         qPrintable(QStringLiteral("column %1").arg(sortedColumns[k])));
        }
        QVERIFY(readings > 0);
    }
};

QTEST_GUILESS_MAIN(TestWorkerCountChange)
#include "tst_worker_count_change.moc"
