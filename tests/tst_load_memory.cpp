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
};

QTEST_GUILESS_MAIN(TestLoadMemory)
#include "tst_load_memory.moc"
