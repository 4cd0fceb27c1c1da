// Loading when memory runs out part-way: each large allocation the load
// makes (its read buffer, the rows and their text as they grow) is made to
// fail in turn, on whichever thread makes it.
#include "songdata/files/database_loader.h"
#include "tests/failing_allocations.h"
#include "tests/record_fixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

using failingAllocations::allocationsLeft;

class TestLoadMemory : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    std::size_t m_records = 0;

private Q_SLOTS:
    // More records than one read holds, so that the rows and text grow as
    // the later reads come in.
    void initTestCase()
    {
        failingAllocations::smallest = 64 * 1024; // the load's buffers and more
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("many.sdb"));
        QByteArray all;
        for (int i = 0; i < 2 * 76800 + 99; ++i)
            all += song(QStringLiteral("曲 %1").arg(i), i % 13, float(i % 300)).bytes;
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(all), all.size());
        m_records = std::size_t(all.size() / recordLayout::size);
    }

    void cleanup() { allocationsLeft = -1; }

    void failedLoadGivesBackTheRows_data()
    {
        QTest::addColumn<long>("failing");
        for (long n = 0; n < 8; ++n)
            QTest::addRow("large allocation %ld fails", n) << n;
    }

    // The rows read before memory ran out are given back, so that the
    // message saying so (a window's message box) has memory to show in,
    // and no half of the database is taken for the whole.
    void failedLoadGivesBackTheRows()
    {
        QFETCH(long, failing);
        SongList list;
        allocationsLeft = failing;
        const FileResult result = loadDatabase(m_path, list, MissingDatabase::Fail);
        const bool failed = allocationsLeft.load() < 0;
        allocationsLeft = -1;
        if (!failed) {
            QVERIFY(result.ok());
            QCOMPARE(list.recordCount(), m_records);
            return;
        }
        QCOMPARE(result.kind, FileError::OutOfMemory);
        QCOMPARE(list.recordCount(), std::size_t(0));
        QCOMPARE(list.textBytes(), std::size_t(0));
    }

#ifdef Q_OS_LINUX
    // The room chunks made in place leave between their text is never
    // written, so it never takes memory: not after the load, not once rows
    // appended after it moved the text to larger room, nor in a copy. The
    // chunks are made last first, so that none starts where another ended.
    void roomBetweenChunksTakesNoMemory()
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        SongList list;
        {
            SongList::LoadInPlace load(list, m_records);
            for (std::size_t c = load.chunkCount(); c-- > 0;) {
                load.start(c);
                load.pack(c, bytes.constData() + load.chunkBegin(c) * 219,
                          load.chunkEnd(c) - load.chunkBegin(c));
                load.finish(c);
            }
            load.keep(load.chunkCount() - 1);
        }
        const auto residentPagesBetween = [](const SongList& l) {
            constexpr std::size_t chunk = SongList::LoadInPlace::chunkRecords;
            const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
            std::size_t resident = 0;
            std::size_t pages = 0;
            for (std::size_t next = chunk; next < l.recordCount() && next <= 15 * chunk;
                 next += chunk) {
                const SongList::EncodedText last =
                    l.encodedText(SongList::Stored{next - 1}, cell::Location);
                // A chunk writes over up to maxTextBytes past its text.
                const auto begin = (reinterpret_cast<std::uintptr_t>(last.bytes + last.length) +
                                    SongList::LoadInPlace::maxTextBytes + page - 1) /
                                   page * page;
                const auto end = reinterpret_cast<std::uintptr_t>(
                                     l.encodedText(SongList::Stored{next}, cell::Title).bytes) /
                                 page * page;
                std::vector<unsigned char> in((end - begin) / page);
                if (in.empty() ||
                    ::mincore(reinterpret_cast<void*>(begin), end - begin, in.data()) != 0)
                    continue;
                pages += in.size();
                for (const unsigned char p : in)
                    resident += p & 1;
            }
            return std::pair(pages, resident);
        };
        const auto [pages, resident] = residentPagesBetween(list);
        QVERIFY(pages > 1000);
        QCOMPARE(resident, std::size_t(0));
        list.appendEncodedRecords(bytes.constData(), m_records);
        QCOMPARE(list.recordCount(), 2 * m_records);
        QCOMPARE(residentPagesBetween(list).second, std::size_t(0));
        const SongList copy = list;
        QCOMPARE(residentPagesBetween(copy).second, std::size_t(0));
        QCOMPARE(copy.textBytes(), list.textBytes());
    }
#endif
};

QTEST_GUILESS_MAIN(TestLoadMemory)
#include "tst_load_memory.moc"
