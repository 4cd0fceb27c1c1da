/*
 * Marks rows in a ten-song list, exports them into a temporary folder and compares the files byte
 * for byte with the list's own encoded records. A record takes 219 bytes, so file sizes and
 * offsets are multiples of that. The cases cover record order, also after sorting, the list
 * staying whole after an export, and failed writes. One case reads the result back through the
 * database loader.
 */
#include "songdata/files/database_loader.h"
#include "songdata/files/jukebox_export.h"
#include "songdata/list/song_sort.h"
#include "tests/record_fixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

class TestJukeboxExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Ten songs with distinct titles and levels 1 … 10.
    static SongList tenSongs()
    {
        SongList list;
        for (int i = 1; i <= 10; ++i)
            list.appendEncoded(song(QStringLiteral("曲%1").arg(i), i).bytes.constData());
        return list;
    }

    // The bytes are copied into the QByteArray, so the result outlives the local record.
    static QByteArray recordOf(const SongList& list, std::size_t row)
    {
        const RecordBytes b = list.encodedRow(row);
        return QByteArray(b.data(), int(b.size()));
    }

private Q_SLOTS:
    void marksInDisplayOrder_data()
    {
        QTest::addColumn<QList<int>>("marked");
        QTest::newRow("none") << QList<int>{};
        QTest::newRow("one") << QList<int>{4};
        QTest::newRow("rows 2, 5 and 9") << QList<int>{2, 5, 9};
        QTest::newRow("all") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    }

    void marksInDisplayOrder()
    {
        QFETCH(QList<int>, marked);
        SongList list = tenSongs();
        QByteArray expected;
        // The data rows count from 1 and the list from 0: 2, 5 and 9 mark rows 1, 4 and 8.
        for (const int row : marked) {
            list.toggleMark(std::size_t(row - 1));
            expected += recordOf(list, std::size_t(row - 1));
        }
        // With nothing marked the export is these three bytes, not an empty file.
        if (marked.isEmpty())
            expected = "0\r\n";
        const QString out = path(QStringLiteral("marks.zjl"));
        QVERIFY(writeFile(out, QByteArray(10 * 219, 'z'))); // longer before
        QVERIFY(exportMarkedRows(list, out).ok());
        QCOMPARE(readFile(out), expected);
        // A second export must give the same bytes, so it neither appends to the file nor changes
        // the marks.
        QVERIFY(exportMarkedRows(list, out).ok());
        QCOMPARE(readFile(out), expected);
    }

    void reSortingReversesTheRecords()
    {
        SongList list = tenSongs();
        // Rows 1, 4 and 8 hold levels 2, 5 and 9. Marks must stay with their songs when the rows
        // move.
        for (const std::size_t row : {1, 4, 8})
            list.toggleMark(row);
        const QString first = path(QStringLiteral("a.zjl"));
        const QString second = path(QStringLiteral("b.zjl"));
        sortRows(list, cell::Level, SortOrder::Descending);
        QVERIFY(exportMarkedRows(list, first).ok());
        sortRows(list, cell::Level, SortOrder::Ascending);
        QVERIFY(exportMarkedRows(list, second).ok());
        const QByteArray a = readFile(first);
        const QByteArray b = readFile(second);
        QCOMPARE(a.size(), 3 * 219);
        // The first file holds levels 9, 5, 2 and the second 2, 5, 9, so record k matches record 2
        // - k.
        for (int k = 0; k < 3; ++k)
            QCOMPARE(a.mid(k * 219, 219), b.mid((2 - k) * 219, 219));
        SongList loaded;
        QVERIFY(loadDatabase(second, loaded).ok());
        QCOMPARE(loaded.cell(0, cell::Level), QStringLiteral("  2"));
        QCOMPARE(loaded.cell(2, cell::Level), QStringLiteral("  9"));
    }

    void exportOverTheShownDatabase()
    {
        const QString db = path(QStringLiteral("shown.sdb"));
        SongList list = tenSongs();
        list.toggleMark(0);
        QVERIFY(exportMarkedRows(list, db).ok());
        QCOMPARE(readFile(db).size(), 219);
        QCOMPARE(list.recordCount(), std::size_t(10));
    }

    void failureLeavesTheEarlierFile()
    {
        SongList list = tenSongs();
        list.toggleMark(0);
        const FileResult noFolder = exportMarkedRows(list, path(QStringLiteral("none/x.zjl")));
        QVERIFY(!noFolder.ok());
        QCOMPARE(noFolder.kind, FileError::FolderNotFound);
        QCOMPARE(noFolder.path, path(QStringLiteral("none/x.zjl")));

        // The skip ends only this case, after the missing-folder checks have run.
        if (::geteuid() == 0)
            QSKIP("running as root: a read-only file is still writable");
        const QString readOnly = path(QStringLiteral("ro.zjl"));
        QVERIFY(writeFile(readOnly, "keep"));
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
        QVERIFY(!exportMarkedRows(list, readOnly).ok());
        // The old content survives only if the failure comes before the file is truncated.
        QCOMPARE(readFile(readOnly), QByteArray("keep"));
    }
};

QTEST_GUILESS_MAIN(TestJukeboxExport)
#include "tst_jukebox_export.moc"
