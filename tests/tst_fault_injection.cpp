/*
 * Puts saving, loading and the main window through writes that hit a size limit, paths that are no
 * ordinary files, reads that stop early and malformed settings. The tests look at the reported
 * result and at what remains afterwards, on disk or in the list. Each test runs in a fresh
 * temporary folder that is made the current one, so the relative settings file name lands there.
 * The size limit holds for the whole process, so it is kept to a small block around the one call
 * under test and lifted before the checks.
 */
#include "settings/settings_file.h"
#include "songdata/files/database_loader.h"
#include "songdata/files/jukebox_export.h"
#include "tests/record_fixture.h"
#include "tests/scripted_dialogs.h"
#include "tests/settings_fixture.h"
#include "ui/form1.h"

#include <QBuffer>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// Writes beyond limit bytes fail (EFBIG) while it lives: a full disk that
// holds for root too.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // SIGXFSZ ends the process by default. It has to be ignored before the limit drops, so
        // that an oversized write returns an error instead.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        // Only the soft limit is lowered. With the hard limit untouched, the destructor may raise
        // it again without special rights.
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first, so the old signal handler is never in force while writes are
        // still cut short.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

// A device that gives some records and then fails, or ends early.
class FailingDevice final : public QIODevice
{
public:
    FailingDevice(QByteArray data, bool failAtEnd) : m_data(std::move(data)), m_fail(failAtEnd)
    {
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        if (m_pos >= m_data.size()) {
            if (m_fail)
                setErrorString(QStringLiteral("Input/output error"));
            return m_fail ? -1 : 0;
        }
        // At most 300 bytes a call, which does not line up with the 219-byte records: the first
        // read ends 81 bytes into the second record, so the reader has to join pieces.
        const qint64 n = std::min<qint64>(max, std::min<qint64>(300, m_data.size() - m_pos));
        std::memcpy(out, m_data.constData() + m_pos, std::size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    bool m_fail;
    qint64 m_pos = 0;
};

QByteArray records(int n)
{
    QByteArray all;
    for (int i = 0; i < n; ++i)
        all += song(QStringLiteral("song %1").arg(i), i).bytes;
    return all;
}

} // namespace

class TestFaultInjection : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_startDir;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Hidden files are listed too, so a leftover temporary file with a leading dot would show up
    // in a comparison.
    QStringList filesInDir() const
    {
        return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_startDir = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
    }

    // Runs after failed tests as well. Leaving the folder here means the next init() does not
    // delete the current directory when it replaces m_dir.
    void cleanup() { QDir::setCurrent(m_startDir); }

    void exportOntoAFullDiskKeepsTheEarlierList()
    {
        const QString out = path(QStringLiteral("JukeList.zjl"));
        const QByteArray earlier = records(10);
        QVERIFY(writeFile(out, earlier));
        SongList list;
        for (int i = 0; i < 20; ++i)
            list.appendEncoded(song(QStringLiteral("new %1").arg(i)).bytes.constData());
        for (std::size_t i = 0; i < 20; ++i)
            list.toggleMark(i);
        FileResult result;
        {
            // Twenty marked rows of 219 bytes come to 4380, so the limit falls inside the fifth
            // one, after 876 bytes of whole records.
            FileSizeLimit limit(1000);
            result = exportMarkedRows(list, out);
        }
        QVERIFY(!result.ok());
        QCOMPARE(result.kind, FileError::DiskFull);
        QCOMPARE(result.path, out);
        QCOMPARE(readFile(out), earlier);
        QCOMPARE(filesInDir(), QStringList{QStringLiteral("JukeList.zjl")});
    }

    void settingsOntoAFullDiskKeepTheEarlierFile()
    {
        SettingsValues v = savedSettings(1, 0, 0, QString());
        QVERIFY(SettingsFile::write(v, SettingsFile::fileName).ok());
        const QByteArray earlier = readFile(SettingsFile::fileName);
        v.reopenLast = 1;
        v.currentFile = QString(200, u'x');
        FileResult result;
        {
            FileSizeLimit limit(64);
            result = SettingsFile::write(v, SettingsFile::fileName);
        }
        QCOMPARE(result.kind, FileError::DiskFull);
        QCOMPARE(result.path, SettingsFile::fileName);
        QCOMPARE(readFile(SettingsFile::fileName), earlier);
    }

    void closeOntoAFullDiskIsReportedAndKeepsTheFile()
    {
        const QString db = path(QStringLiteral("db.sdb"));
        QVERIFY(writeFile(db, records(2)));
        QVERIFY(SettingsFile::write(savedSettings(1, 1, 1, db), SettingsFile::fileName).ok());
        const QByteArray earlier = readFile(SettingsFile::fileName);

        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(QString());
        QCOMPARE(w.currentFile(), db);
        // Makes the settings to be saved differ from those on disk; otherwise the last comparison
        // could not tell a kept file from a rewritten one.
        w.setColumnWidth(1, 99);
        {
            FileSizeLimit limit(20);
            w.close();
        }
        // A failed save is reported but does not keep the window from closing.
        QVERIFY(w.ended());
        QCOMPARE(dialogs.count(QStringLiteral("error:")), 1);
        QVERIFY(dialogs.log.filter(QStringLiteral("error:"))
                    .first()
                    .contains(QStringLiteral("option.ini")));
        QCOMPARE(readFile(SettingsFile::fileName), earlier);
    }

    void databasesThatAreNoFiles_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<FileError>("kind");
        QTest::newRow("a device") << QStringLiteral("/dev/null") << FileError::NotOrdinary;
        // A marker, not a path: Qt Test calls the data function before init(), when this test's
        // folder does not exist yet. The test puts the real path in.
        QTest::newRow("a folder") << QStringLiteral("@dir") << FileError::IsFolder;
    }

    void databasesThatAreNoFiles()
    {
        QFETCH(QString, target);
        QFETCH(FileError, kind);
        if (target == QLatin1String("@dir"))
            target = m_dir->path();
        SongList list;
        const FileResult result = loadDatabase(target, list, MissingDatabase::Fail);
        QVERIFY(!result.ok());
        QCOMPARE(result.kind, kind);
        QCOMPARE(result.path, target);
    }

    void readsThatStopEarly_data()
    {
        // A size smaller than the data makes the reading take many small
        // buffers in turn, each filled by several short reads.
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("rows");
        // The device gives 707 bytes: three whole records, and 50 bytes of a fourth that must not
        // become a row. The rows read before the error stay in the list.
        QTest::newRow("read error after three records") << true << 3 * 219 + 50 << 20 * 219 << 3;
        // Ending before the expected size counts as success; the 7 bytes left after ten records
        // are dropped.
        QTest::newRow("shrunk below its size") << false << 10 * 219 + 7 << 20 * 219 << 10;
        // The expected size is no upper bound: 438 bytes are announced, yet all 4380 are read.
        QTest::newRow("grown past its size") << false << 20 * 219 << 2 * 219 << 20;
        QTest::newRow("grown, cut last record") << false << 19 * 219 + 100 << 2 * 219 << 19;
        QTest::newRow("grown, then a read error") << true << 17 * 219 + 5 << 2 * 219 << 17;
    }

    void readsThatStopEarly()
    {
        QFETCH(bool, fails);
        QFETCH(int, bytes);
        QFETCH(int, expected);
        QFETCH(int, rows);
        FailingDevice device(records(20).left(bytes), fails);
        SongList list;
        const FileResult result =
            loadRecords(device, expected, QStringLiteral("shrinking.sdb"), list);
        QCOMPARE(result.ok(), !fails);
        if (fails)
            QCOMPARE(result.path, QStringLiteral("shrinking.sdb"));
        QCOMPARE(list.recordCount(), std::size_t(rows));
        // Titles are numbered by position, so a record lost, repeated or shifted where two buffers
        // meet shows up here.
        for (int r = 0; r < rows; ++r)
            QCOMPARE(list.cell(std::size_t(r), cell::Title).trimmed(),
                     QStringLiteral("song %1").arg(r));
    }

    void aFileRemovedAfterOpeningStillReads()
    {
        const QString db = path(QStringLiteral("vanishing.sdb"));
        QVERIFY(writeFile(db, records(5)));
        QFile file(db);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // On Unix, removing the name leaves the data in place until the last open handle closes,
        // so the reading must depend on the handle and not on the path.
        QVERIFY(QFile::remove(db));
        SongList list;
        QVERIFY(loadRecords(file, file.size(), db, list).ok());
        QCOMPARE(list.recordCount(), std::size_t(5));
    }

    void hostileSettingsFilesStopTheReading_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QByteArray garbage(4 << 20, '\0');
        // The fixed seed gives the same garbage on every run, so a failure can be repeated.
        QRandomGenerator rng(219);
        for (char& c : garbage)
            c = char(rng.bounded(256));
        QTest::newRow("megabytes of garbage") << garbage;
        QTest::newRow("an enormous quoted font name")
            << QByteArray("1,1,1\r\n0,0\r\n\"") + QByteArray(8 << 20, 'F') + "\"\r\n12\r\n";
        QTest::newRow("an unclosed enormous quote")
            << QByteArray("1,1,1\r\n0,0\r\n\"") + QByteArray(8 << 20, 'F');
        // The length is given because QByteArray would otherwise stop at the first NUL.
        QTest::newRow("NUL bytes") << QByteArray("1,1,1\r\n0,0\r\n\"\0\0\"\r\n\0\0\r\n", 21);
        QTest::newRow("a million commas") << QByteArray(1 << 20, ',');
    }

    void hostileSettingsFilesStopTheReading()
    {
        QFETCH(QByteArray, contents);
        QVERIFY(writeFile(SettingsFile::fileName, contents));
        const QString db = path(QStringLiteral("db.sdb"));
        QVERIFY(writeFile(db, records(1)));
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        // The database is passed by name, so it must load whatever became of the settings.
        w.Form_Load(db);
        QVERIFY(!w.ended());
        QCOMPARE(w.songs().recordCount(), std::size_t(1));
        QVERIFY(w.fontName().size() <= 255);
        QVERIFY(w.fontSize() > 0);
        for (int c = 1; c <= 11; ++c)
            QVERIFY(w.columnWidth(c) >= 0);
    }
};

// Form1 is a window, so this program needs the full application object and not the one without a
// GUI.
QTEST_MAIN(TestFaultInjection)
#include "tst_fault_injection.moc"
