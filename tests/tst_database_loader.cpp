#include "songdata/files/database_loader.h"
#include "songdata/files/jukebox_export.h"
#include "songdata/parallel/parallel_for.h"
#include "tests/record_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class TestDatabaseLoader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    static QByteArray records(int n)
    {
        QByteArray all;
        for (int i = 0; i < n; ++i)
            all += song(QStringLiteral("song %1").arg(i + 1), i + 1).bytes;
        return all;
    }

    // Keeps what a stream emits, in order, and whether it ever broke what a
    // sink is promised: a slot started again while its chunk was in
    // progress, or two emits at once.
    class KeptStream : public RecordSink
    {
    public:
        QByteArray emitted;
        int emits = 0;
        bool broken = false;
        // Called after each emit; false stops the stream.
        std::function<bool(int emits)> afterEmit = [](int) { return true; };

        void prepare(std::size_t slots) override
        {
            if (m_parts.size() < slots) {
                m_parts.resize(slots);
                m_busy = std::vector<std::atomic<bool>>(slots);
            }
        }
        void start(std::size_t slot, std::size_t) override
        {
            if (m_busy[slot].exchange(true))
                broken = true;
            m_parts[slot].clear();
        }
        bool add(std::size_t slot, const char* records, std::size_t count) override
        {
            m_parts[slot].append(records, qsizetype(count) * 219);
            return true;
        }
        bool emit(std::size_t slot) override
        {
            if (m_emitting.exchange(true))
                broken = true;
            emitted += m_parts[slot];
            m_busy[slot] = false;
            m_emitting = false;
            return afterEmit(++emits);
        }

    private:
        std::vector<QByteArray> m_parts;
        std::vector<std::atomic<bool>> m_busy;
        std::atomic<bool> m_emitting{false};
    };

    static QByteArray streamed(const QString& db, int workers, KeptStream& sink, FileResult& result)
    {
        static int chosen;
        chosen = workers;
        ReadRoom room;
        setWorkerCountForTesting([] { return std::size_t(chosen); });
        result = streamRecords(db, sink, room);
        setWorkerCountForTesting(nullptr);
        return sink.emitted;
    }

private Q_SLOTS:
    void completeRecordsOnly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("three records") << records(3) << 3;
        QTest::newRow("two and a part") << records(2) + QByteArray(100, 'x') << 2;
        QTest::newRow("218 bytes") << QByteArray(218, 'x') << 0;
        QTest::newRow("empty jukebox list") << QByteArray("0\r\n") << 0;
        QTest::newRow("more than one read") << records(9000) + QByteArray(5, 'x') << 9000;
    }

    void completeRecordsOnly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, rows);
        QVERIFY(writeFile(path(QStringLiteral("db.sdb")), bytes));
        SongList list;
        list.appendEncoded(song(QStringLiteral("left over")).bytes.constData());
        QVERIFY(loadDatabase(path(QStringLiteral("db.sdb")), list).ok());
        QCOMPARE(list.recordCount(), std::size_t(rows));
        for (int i = 0; i < rows; ++i) {
            QCOMPARE(list.cell(std::size_t(i), cell::Title).trimmed(),
                     QStringLiteral("song %1").arg(i + 1));
            QCOMPARE(list.cell(std::size_t(i), cell::Mark), QStringLiteral("off"));
        }
        QCOMPARE(readFile(path(QStringLiteral("db.sdb"))), bytes);
    }

    // An ordinary file is read a slice per worker at its offsets; the rows
    // are the same on any number of them, the file cut anywhere, read from
    // wherever the file stands, and the file is left at its end.
    void readAtOffsetsOnAnyWorkerCount_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("from");
        for (const int workers : {1, 2, 3, 15})
            for (const int from : {0, 2047, 5000})
                QTest::addRow("%d workers, from record %d", workers, from) << workers << from;
    }

    void readAtOffsetsOnAnyWorkerCount()
    {
        QFETCH(int, workers);
        QFETCH(int, from);
        static int chosen;
        chosen = workers;
        setWorkerCountForTesting([] { return std::size_t(chosen); });
        const int count = 3 * 2048 + 5;
        const QString db = path(QStringLiteral("slices.sdb"));
        QVERIFY(writeFile(db, records(count) + QByteArray(218, 'x')));
        QFile file(db);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.seek(qint64(from) * 219));
        SongList list;
        const FileResult result = loadRecords(file, file.size(), db, list);
        setWorkerCountForTesting(nullptr);
        QVERIFY(result.ok());
        QCOMPARE(list.recordCount(), std::size_t(count - from));
        for (int i = 0; i < count - from; ++i)
            QCOMPARE(list.cell(std::size_t(i), cell::Title).trimmed(),
                     QStringLiteral("song %1").arg(from + i + 1));
        QCOMPARE(file.pos(), file.size());
    }

    // A file of several chunks' worth is read in place, its chunks side by
    // side: the rows are the same on any number of workers, read from
    // wherever the file stands, whatever size was expected of it (a file
    // that grew since, read to its end, and one that shrank since, read
    // to where it ends now), and the file is left at its end.
    void chunksReadInPlaceOnAnyWorkerCount_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("change");
        for (const int workers : {1, 2, 3, 15})
            for (const int from : {0, int(SongList::LoadInPlace::chunkRecords) + 3})
                for (const int change : {0, 12345, -12345})
                    QTest::addRow("%d workers, from record %d, %+d records since", workers, from,
                                  change)
                        << workers << from << change;
    }

    void chunksReadInPlaceOnAnyWorkerCount()
    {
        QFETCH(int, workers);
        QFETCH(int, from);
        QFETCH(int, change);
        static int chosen;
        chosen = workers;
        const int count = 3 * int(SongList::LoadInPlace::chunkRecords) + 17;
        const QString db = path(QStringLiteral("chunks.sdb"));
        static const QByteArray bytes = records(count) + QByteArray(100, 'x');
        QVERIFY(writeFile(db, bytes));
        QFile file(db);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.seek(qint64(from) * 219));
        SongList list;
        setWorkerCountForTesting([] { return std::size_t(chosen); });
        const FileResult result = loadRecords(file, file.size() - qint64(change) * 219, db, list);
        setWorkerCountForTesting(nullptr);
        QVERIFY(result.ok());
        QCOMPARE(list.recordCount(), std::size_t(count - from));
        for (int i = 0; i < count - from; ++i) {
            const RecordBytes row = list.loadedRow(std::size_t(i));
            QVERIFY2(QByteArrayView(row.data(), 219) ==
                         QByteArrayView(bytes).sliced((from + i) * 219, 219),
                     qPrintable(QStringLiteral("row %1").arg(i)));
        }
        QCOMPARE(file.pos(), file.size());
    }

    // One room kept from load to load, grown for a larger file and reused
    // by a smaller one, and by a stream, gives each its own rows.
    void aKeptReadRoomServesEveryLoad()
    {
        ReadRoom room;
        for (const int count : {3, 9000, 2}) {
            const QString db = path(QStringLiteral("kept%1.sdb").arg(count));
            QVERIFY(writeFile(db, records(count)));
            SongList list;
            QVERIFY(loadDatabase(db, list, MissingDatabase::Fail, room).ok());
            QCOMPARE(list.recordCount(), std::size_t(count));
            QCOMPARE(list.cell(std::size_t(count - 1), cell::Title).trimmed(),
                     QStringLiteral("song %1").arg(count));
            QByteArray streamed;
            QVERIFY(streamRecords(
                        db,
                        [&](const char* bytes, std::size_t n) {
                            streamed.append(bytes, qsizetype(n) * 219);
                            return true;
                        },
                        room)
                        .ok());
            QCOMPARE(streamed, records(count));
        }
    }

    // A stream of a file in chunks emits every complete record, in order,
    // on any number of workers, for files of one chunk, a chunk and a
    // record, many chunks, each with and without a cut record at the end.
    void streamedInOrderOnAnyWorkerCount_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("cut");
        for (const int workers : {1, 2, 3, 15})
            for (const int count : {1, 2048, 2049, 40000})
                for (const int cut : {0, 100})
                    QTest::addRow("%d workers, %d records, %d bytes cut", workers, count, cut)
                        << workers << count << cut;
    }

    void streamedInOrderOnAnyWorkerCount()
    {
        QFETCH(int, workers);
        QFETCH(int, count);
        QFETCH(int, cut);
        const QString db = path(QStringLiteral("streamed.sdb"));
        const QByteArray whole = records(count);
        QVERIFY(writeFile(db, whole + QByteArray(cut, 'x')));
        KeptStream sink;
        FileResult result;
        QCOMPARE(streamed(db, workers, sink, result), whole);
        QVERIFY(result.ok());
        QVERIFY(!sink.broken);
    }

    // A sink that stops the stream gets nothing after its stop, and what it
    // got is the file's first records.
    void aStoppedStreamEmitsNoMore_data()
    {
        QTest::addColumn<int>("workers");
        for (const int workers : {1, 2, 15})
            QTest::addRow("%d workers", workers) << workers;
    }

    void aStoppedStreamEmitsNoMore()
    {
        QFETCH(int, workers);
        const QString db = path(QStringLiteral("stopped.sdb"));
        const QByteArray whole = records(60000);
        QVERIFY(writeFile(db, whole));
        KeptStream sink;
        sink.afterEmit = [](int emits) { return emits < 3; };
        FileResult result;
        const QByteArray got = streamed(db, workers, sink, result);
        QVERIFY(result.ok());
        QCOMPARE(sink.emits, 3);
        QVERIFY(!got.isEmpty() && got.size() < whole.size());
        QCOMPARE(got, whole.left(got.size()));
        QVERIFY(!sink.broken);
    }

    // A file that grows while it is streamed is read to its new end; one
    // that shrinks, to where it ends now (on one worker, which reads no
    // chunk ahead of the one emitted) or to a whole record past it.
    void aFileChangedWhileStreamed_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("change");
        for (const int workers : {1, 3, 15})
            for (const int change : {3000, -30000})
                QTest::addRow("%d workers, %+d records", workers, change) << workers << change;
    }

    void aFileChangedWhileStreamed()
    {
        QFETCH(int, workers);
        QFETCH(int, change);
        const int count = 40000;
        const QString db = path(QStringLiteral("changed.sdb"));
        const QByteArray all = records(count + std::max(change, 0));
        QVERIFY(writeFile(db, all.left(count * 219)));
        KeptStream sink;
        sink.afterEmit = [&](int emits) {
            if (emits == 1) {
                QFile file(db);
                if (!file.open(QIODevice::ReadWrite))
                    return false;
                if (change > 0) {
                    file.seek(file.size());
                    file.write(all.mid(count * 219));
                } else {
                    file.resize(qint64(count + change) * 219 + 50);
                }
            }
            return true;
        };
        FileResult result;
        const QByteArray got = streamed(db, workers, sink, result);
        QVERIFY(result.ok());
        QVERIFY(!sink.broken);
        if (change > 0) {
            QCOMPARE(got, all);
        } else {
            // Records read while the file was cut short at their side may
            // come back with zeros past its new end, as in any read.
            const qsizetype kept = std::min(got.size(), qsizetype(count + change) * 219);
            QCOMPARE(got.size() % 219, 0);
            QVERIFY(got.size() <= qsizetype(count) * 219);
            QCOMPARE(got.left(kept), all.left(kept));
            if (workers == 1)
                QCOMPARE(got, all.left(qsizetype(count + change) * 219));
        }
    }

    void missingFileIsCreatedEmpty()
    {
        const QString missing = path(QStringLiteral("new.sdb"));
        SongList list;
        QVERIFY(loadDatabase(missing, list).ok());
        QCOMPARE(list.recordCount(), std::size_t(0));
        QVERIFY(QFileInfo(missing).isFile());
        QCOMPARE(QFileInfo(missing).size(), 0);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("missing");
        QTest::addColumn<FileError>("kind");
        QTest::newRow("no folder") << QStringLiteral("nofolder/x.sdb")
                                   << int(MissingDatabase::Create) << FileError::FolderNotFound;
        QTest::newRow("missing, not created")
            << QStringLiteral("absent.sdb") << int(MissingDatabase::Fail) << FileError::NotFound;
        QTest::newRow("a folder") << QStringLiteral("folder") << int(MissingDatabase::Create)
                                  << FileError::IsFolder;
        QTest::newRow("a fifo") << QStringLiteral("fifo") << int(MissingDatabase::Create)
                                << FileError::NotOrdinary;
    }

    void failures()
    {
        QFETCH(QString, name);
        QFETCH(int, missing);
        QFETCH(FileError, kind);
        QDir(m_dir.path()).mkdir(QStringLiteral("folder"));
        ::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600);
        SongList list;
        list.appendEncoded(song(QStringLiteral("old")).bytes.constData());
        const FileResult result = loadDatabase(path(name), list, MissingDatabase(missing));
        QVERIFY(!result.ok());
        QCOMPARE(result.kind, kind);
        QCOMPARE(result.path, path(name));
        QCOMPARE(list.recordCount(), std::size_t(0));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("absent.sdb"))));
    }

    void unreadableFileFails()
    {
        if (::geteuid() == 0)
            QSKIP("running as root: permission bits do not stop reading");
        const QString locked = path(QStringLiteral("locked.sdb"));
        QVERIFY(writeFile(locked, records(1)));
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        SongList list;
        QVERIFY(!loadDatabase(locked, list).ok());
        QCOMPARE(list.recordCount(), std::size_t(0));
    }

    void reloadingForgetsMarks()
    {
        const QString db = path(QStringLiteral("marks.sdb"));
        QVERIFY(writeFile(db, records(4)));
        SongList list;
        QVERIFY(loadDatabase(db, list).ok());
        list.toggleMark(1);
        QVERIFY(loadDatabase(db, list).ok());
        QCOMPARE(list.recordCount(), std::size_t(4));
        QCOMPARE(list.markedCount(), std::size_t(0));
    }

    void aJukeboxListLoadsAsADatabase()
    {
        RawRecord fast = song(QStringLiteral("fast"), 5, 1050.5f);
        const QString db = path(QStringLiteral("jb.sdb"));
        QVERIFY(writeFile(db, records(3) + fast.bytes));
        SongList list;
        QVERIFY(loadDatabase(db, list).ok());
        list.toggleMark(3);
        list.toggleMark(1);
        const QString jukebox = path(QStringLiteral("jb.zjl"));
        QVERIFY(exportMarkedRows(list, jukebox).ok());
        SongList again;
        QVERIFY(loadDatabase(jukebox, again).ok());
        QCOMPARE(again.recordCount(), std::size_t(2));
        for (int c = 0; c < cell::Count; ++c) {
            if (c == cell::Mark || c == cell::Bpm)
                continue;
            QCOMPARE(again.cell(0, c), list.cell(1, c));
            QCOMPARE(again.cell(1, c), list.cell(3, c));
        }
        QCOMPARE(list.cell(3, cell::Bpm), QStringLiteral("050"));
        QCOMPARE(again.cell(1, cell::Bpm), QStringLiteral(" 50"));
        QCOMPARE(again.markedCount(), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseLoader)
#include "tst_database_loader.moc"
