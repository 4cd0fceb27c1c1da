/*
 * Starts the command line program as a process of its own and compares its exit status, standard
 * output and standard error with what is expected. initTestCase writes one database, one table and
 * one chart file, which the tests share and must leave as they are; a test that needs another
 * table or an output file gives it another name in the same folder. The network test also runs a
 * small HTTP server in this process, which is why run keeps handling events while it waits.
 */
#include "tests/local_http_server.h"
#include "tests/record_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// torvin-cli's table commands: the CSV of a table against a database, the
// export of its found rows, and one line and status 1 for what fails.
class TestTableCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_db;
    QString m_table;
    // The chart file on disk holds these bytes and the table's Twin entry holds their MD5,
    // computed from here, so the two agree whatever the text is.
    QByteArray m_chart = "#TITLE Twin\n#PLAYLEVEL 2\n";

    QString path(const QString& name) const { return m_dir.filePath(name); }

    struct Run
    {
        int status;
        QByteArray out;
        QByteArray err;
    };

    // Closing the write channel gives the program an end of input at once, so it cannot sit
    // waiting for some. The wait goes in slices of 20 ms with events handled in between: one long
    // wait would block the HTTP server on this thread, and the program would wait for an answer
    // that cannot come.
    static Run run(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral(TORVIN_CLI), args);
        p.closeWriteChannel();
        // A fetch from a server in this process needs this thread's events.
        QElapsedTimer timer;
        timer.start();
        while (!p.waitForFinished(20) && timer.elapsed() < 30000)
            QCoreApplication::processEvents();
        // A crash becomes -1, which no test expects, so it is not taken for the program's own
        // status 1 or 2.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                p.readAllStandardOutput(), p.readAllStandardError()};
    }

    static RawRecord chart(const QByteArray& title, const QByteArray& artist,
                           const QByteArray& location)
    {
        RawRecord r;
        r.title(title).artist(artist).genre("g").location(location).flags(0).level(1).bpm(120);
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("copy/songs")));
        // Of the five charts the database names, just twin2.bms exists, and under copy instead of
        // D:\BMS. With that prefix replaced, D:\BMS\songs\twin2.bms leads here, so a checksum can
        // confirm row 3 but not row 2.
        QVERIFY(writeFile(path(QStringLiteral("copy/songs/twin2.bms")), m_chart));
        m_db = path(QStringLiteral("library.sdb"));
        // Rows 1 to 5: Alpha, Twin (two charts), Beta, Alone.
        QVERIFY(writeFile(m_db, joined({chart("Alpha", "Maker", "D:\\BMS\\songs\\alpha.bms"),
                                        chart("Twin", "Maker", "D:\\BMS\\songs\\twin1.bms"),
                                        chart("Twin", "Maker", "D:\\BMS\\songs\\twin2.bms"),
                                        chart("Beta", "Other", "D:\\BMS\\songs\\beta.bms"),
                                        chart("Alone", "X", "D:\\BMS\\songs\\alone.bms")})));
        const QByteArray md5 = QCryptographicHash::hash(m_chart, QCryptographicHash::Md5).toHex();
        m_table = path(QStringLiteral("data.json"));
        // Each entry meets a different case. Alpha agrees with one row in title and artist, Twin
        // with two rows, and Gamma with none. Alone has no artist, and a title by itself makes an
        // entry ambiguous even though a single row bears it. Gamma's comma and quotes also test
        // the quoting of CSV fields.
        QVERIFY(writeFile(
            m_table,
            "[{\"level\": 1, \"title\": \"Alpha\", \"artist\": \"Maker\", \"md5\": \"\"},"
            " {\"level\": 1, \"title\": \"Twin\", \"artist\": \"Maker\", \"md5\": \"" +
                md5 +
                "\"},"
                " {\"level\": 2, \"title\": \"Gamma, the \\\"third\\\"\", \"artist\": \"Z\"},"
                " {\"level\": 2, \"title\": \"Alone\"}]"));
    }

    void tableCsv()
    {
        const Run r = run({QStringLiteral("table"), m_table, m_db, QStringLiteral("--header")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out,
                 QByteArray("level,title,artist,md5,status,rows\r\n"
                            "1,Alpha,Maker,,found,1\r\n"
                            "1,Twin,Maker,d41d8cd98f00b204e9800998ecf8427e,ambiguous,2 3\r\n"
                            "2,\"Gamma, the \"\"third\"\"\",Z,,missing,\r\n"
                            "2,Alone,,,ambiguous,5\r\n")
                     .replace("d41d8cd98f00b204e9800998ecf8427e",
                              QCryptographicHash::hash(m_chart, QCryptographicHash::Md5).toHex()));
        // The counts go to standard error, so that standard output holds the CSV and nothing else.
        QVERIFY(r.err.contains("1: 2 entries, 1 found, 1 ambiguous, 0 missing"));
        QVERIFY(r.err.contains("2: 2 entries, 0 found, 1 ambiguous, 1 missing"));
    }

    // A library copied from another machine: its charts read under the
    // folder they were copied to settle the two charts of one song.
    void chartsRemapped()
    {
        const Run r = run({QStringLiteral("table"), m_table, m_db, QStringLiteral("--level"),
                           QStringLiteral("1"), QStringLiteral("--charts"),
                           QStringLiteral("d:/bms=") + path(QStringLiteral("copy"))});
        QCOMPARE(r.status, 0);
        // Level 1 has two entries and no header is asked for. Both lines end in a line feed, so
        // split gives three parts, the last one empty, and lines[1] is Twin with its carriage
        // return still on.
        const QList<QByteArray> lines = r.out.split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[1].endsWith(",found,3\r"));
    }

    void exportFoundRows()
    {
        const QString out = path(QStringLiteral("picks.zjl"));
        Run r = run({QStringLiteral("export"), m_db, out, QStringLiteral("--marks-from-table"),
                     m_table, QStringLiteral("--charts"),
                     QStringLiteral("D:\\BMS\\=") + path(QStringLiteral("copy")),
                     QStringLiteral("--mark"), QStringLiteral("1,4")});
        QCOMPARE(r.status, 0);
        // Records are 219 bytes each with nothing before the first, so row n starts at (n - 1) *
        // 219: row 3 at 438 and row 4 at 657. The export is expected to hold the marked records
        // byte for byte, in database order.
        const QByteArray db = readFile(m_db);
        // Rows 1 and 3 found (1 also marked by hand), 4 by hand; 5 is a
        // title alone and stays unmarked, said on stderr.
        QCOMPARE(readFile(out), db.mid(0, 219) + db.mid(2 * 219, 219) + db.mid(3 * 219, 219));
        QVERIFY(r.err.contains("1 entry is not settled to one chart and left unmarked"));

        // Writes over the file of the first export. Gamma is missing and Alone is ambiguous, so no
        // row gets marked, and that still counts as success.
        r = run({QStringLiteral("export"), m_db, out, QStringLiteral("--marks-from-table"), m_table,
                 QStringLiteral("--level"), QStringLiteral("2")});
        QCOMPARE(r.status, 0);
        QCOMPARE(readFile(out), QByteArray("0\r\n")); // nothing found at level 2
    }

    // Level names come from the table, from anywhere on the network: on
    // stderr their control characters (a line break, a terminal's escape)
    // are shown as "?", so each level keeps its one line and the terminal
    // takes no commands from a table.
    void levelNamesKeepToTheirLine()
    {
        const QString table = path(QStringLiteral("hostile.json"));
        QVERIFY(writeFile(table, "[{\"level\": \"1\\n2\", \"title\": \"Alpha\", "
                                 "\"artist\": \"Maker\"},"
                                 " {\"level\": \"\\u001b]0;owned\\u0007★3\", \"title\": \"Beta\", "
                                 "\"artist\": \"Other\"}]"));
        Run r = run({QStringLiteral("table"), table, m_db});
        QCOMPARE(r.status, 0);
        // The whole of standard error is compared, so one stray line break would fail the test.
        // The star shows that characters beyond ASCII pass through unchanged.
        QCOMPARE(r.err, QByteArray("torvin-cli: 1?2: 1 entry, 1 found, 0 ambiguous, 0 missing\n"
                                   "torvin-cli: ?]0;owned?★3: 1 entry, 1 found, 0 ambiguous, 0 "
                                   "missing\n"));
        // The error that lists the levels prints the same names, so it has to replace their
        // control characters too.
        r = run(
            {QStringLiteral("table"), table, m_db, QStringLiteral("--level"), QStringLiteral("9")});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QByteArray("torvin-cli: the table has no level \"9\"; its levels are 1?2, "
                                   "?]0;owned?★3\n"));
    }

    // Status 1 stands for a well-formed command that could not be carried out, 2 for options that
    // are malformed or do not belong to the command.
    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no such table") << QStringList{"table", "nothing.json", "library.sdb"} << 1
                                       << QByteArray("nothing.json: no such file");
        QTest::newRow("not a table") << QStringList{"table", "library.sdb", "library.sdb"} << 1
                                     << QByteArray("is not a difficulty table");
        QTest::newRow("no such level")
            << QStringList{"table", "data.json", "library.sdb", "--level", "9"} << 1
            << QByteArray("the table has no level \"9\"; its levels are 1, 2");
        QTest::newRow("an address that names no host")
            << QStringList{"table", "http://", "library.sdb"} << 1
            << QByteArray("cannot be fetched: the address names no host");
        QTest::newRow("bad --charts")
            << QStringList{"table", "data.json", "library.sdb", "--charts", "nothing"} << 2
            << QByteArray("--charts wants PREFIX=DIR");
        QTest::newRow("export with a table that fails")
            << QStringList{"export", "library.sdb", "out.zjl", "--marks-from-table", "none.json"}
            << 1 << QByteArray("none.json: no such file");
        QTest::newRow("--level without a table")
            << QStringList{"export", "library.sdb", "out.zjl", "--mark", "1", "--level", "1"} << 2
            << QByteArray("--level goes with --marks-from-table");
        QTest::newRow("a table option for rows")
            << QStringList{"rows", "library.sdb", "--level", "1"} << 2
            << QByteArray("--level does not go with rows");
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QByteArray, message);
        for (QString& arg : args) {
            if (arg.endsWith(QLatin1String(".sdb")) || arg.endsWith(QLatin1String(".json")) ||
                arg.endsWith(QLatin1String(".zjl")))
                arg = path(arg);
        }
        const Run r = run(args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(message), r.err.constData());
        // One line exactly, and nothing on standard output: a script reading the CSV gets no half
        // result. The export rows must also fail before their output file is created.
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFile::exists(path(QStringLiteral("out.zjl"))));
    }

    void fromTheNetwork()
    {
        // The page names the header and the header names the data, both by relative addresses, so
        // the program has to resolve each against /table/ to get to the entries.
        LocalHttpServer server;
        server.set("/table/", {200, "<meta name=\"bmstable\" content=\"header.json\">"});
        server.set("/table/header.json",
                   {200, "{\"name\": \"N\", \"symbol\": \"s\", \"data_url\": \"data.json\"}"});
        server.set("/table/data.json", {200, readFile(m_table)});
        const Run r = run({QStringLiteral("table"), server.url("/table/"), m_db});
        QCOMPARE(r.status, 0);
        // Four entries and no header line. The symbol from the header goes before the level name,
        // which makes level 1 "s1".
        QCOMPARE(r.out.count('\n'), 4);
        QVERIFY(r.err.contains("s1: 2 entries"));
        server.set("/gone", {404, "gone"});
        const Run missing = run({QStringLiteral("table"), server.url("/gone"), m_db});
        QCOMPARE(missing.status, 1);
        QCOMPARE(missing.err, "torvin-cli: " + server.url("/gone").toUtf8() +
                                  " cannot be fetched: the server answered 404\n");
    }
};

// Without a GUI application the test needs no display; the core application it does create is what
// the event handling in run relies on.
QTEST_GUILESS_MAIN(TestTableCli)
#include "tst_table_cli.moc"
