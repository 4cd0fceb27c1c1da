#include "tests/record_fixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

// torvin-cli under an address-space limit (ulimit -v), from one too small
// for anything to one where every command has room: each run ends with its
// output, or with one line saying what ran out of memory and status 1;
// never with an abort.

namespace {

struct Run
{
    int status; // -1: the program ended on a signal
    QByteArray err;
};

Run runLimited(const QStringList& args, rlim_t bytes)
{
    QProcess p;
    p.setChildProcessModifier([bytes] {
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
    });
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral(TORVIN_CLI), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError()};
}

} // namespace

class TestCliOutOfMemory : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
#ifdef TORVIN_SANITIZED
        QSKIP("a sanitizer reserves terabytes of address space: no limit leaves it room");
#endif
        QVERIFY(m_dir.isValid());
        // 200,000 records (44 MB), a list of a quarter of them, every
        // position in a file.
        QByteArray records;
        QByteArray positions;
        for (int i = 0; i < 200000; ++i) {
            records += song(QStringLiteral("Song %1 さくら").arg(i * 7919 % 200000), i % 13,
                            float(i % 300))
                           .bytes;
            positions += QByteArray::number(i + 1) + '\n';
        }
        QVERIFY(writeFile(path(QStringLiteral("songs.sdb")), records));
        QVERIFY(writeFile(path(QStringLiteral("some.zjl")), records.left(50000 * 219)));
        QVERIFY(writeFile(path(QStringLiteral("positions.txt")), positions));
    }

    void endsWithOneLine_data()
    {
        QTest::addColumn<QStringList>("args");
        const QString db = path(QStringLiteral("songs.sdb"));
        const QString list = path(QStringLiteral("some.zjl"));
        const QString out = path(QStringLiteral("out.zjl"));
        QTest::newRow("rows as read") << QStringList{"rows", db};
        QTest::newRow("rows sorted") << QStringList{"rows", db, "--sort", "7"};
        QTest::newRow("rows filtered") << QStringList{"rows", db, "--filter", "a"};
        QTest::newRow("rows of a list") << QStringList{"rows", db, "--marked-from", list};
        QTest::newRow("export with a list") << QStringList{"export", db, out, "--marks-from", list};
        QTest::newRow("export of positions") << QStringList{
            "export", db, out, "--mark", '@' + path(QStringLiteral("positions.txt"))};
    }
    void endsWithOneLine()
    {
        QFETCH(QStringList, args);
        int failed = 0;
        int succeeded = 0;
        for (rlim_t megabytes = 60; megabytes <= 960; megabytes += 50) {
            const Run r = runLimited(args, megabytes << 20);
            const QByteArray says = QByteArray::number(megabytes) + " MB: " + r.err;
            if (r.status == 0) {
                ++succeeded;
                continue;
            }
            ++failed;
            QVERIFY2(r.status == 1, says.constData());
            QVERIFY2(r.err.startsWith("torvin-cli: ") && r.err.count('\n') == 1, says.constData());
            QVERIFY2(r.err.contains("not enough memory"), says.constData());
        }
        // The sweep reaches both ends: too little memory and enough.
        QVERIFY(failed > 0);
        QVERIFY(succeeded > 0);
    }
};

QTEST_GUILESS_MAIN(TestCliOutOfMemory)
#include "tst_cli_out_of_memory.moc"
