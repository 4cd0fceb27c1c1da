/*
 * Drives TableFetcher from a typed address to the finished table or a named problem, and checks
 * both. Most tests fill a local server with answers, start one fetch through fetchNow and compare
 * the FetchedTable that the fetched signal carries. A full run goes from page to header to data,
 * each address resolved against the document that named it; a fetch may also begin at the data.
 * Servers and fetchers are local to a slot, so the tests share nothing but the constant documents.
 * The fetcher needs a running event loop for network replies, which the signal spy's wait
 * provides.
 */
#include "fetch/table_fetcher.h"
#include "tests/local_http_server.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <future>
#include <thread>

Q_DECLARE_METATYPE(TableError)

namespace {

// The content comes before the name and the tag spans two lines. The header's address is relative,
// so it depends on where the page was finally found.
const QByteArray page =
    "<!DOCTYPE html>\n<html><head>\n<meta charset='utf-8'>\n"
    "<meta content=\"h/header.json\"\n      name=\"bmstable\">\n</head><body></body></html>\n";
const QByteArray header =
    "\xEF\xBB\xBF{\"name\": \"Invented\", \"symbol\": \"x\", \"data_url\": \"data.json\", "
    "\"level_order\": [2, 1]}";
// The entries come in the order 1, 2 while the header lists 2, 1, so the levels of a result show
// whether a header was used.
const QByteArray data = "[{\"level\": 1, \"title\": \"One\", \"artist\": \"A\", \"md5\": \"\"},"
                        " {\"level\": \"2\", \"title\": \"Two\", \"artist\": \"B\"}]";

} // namespace

// Fetching a table from a local HTTP server that the test starts, and
// from files: the page, the header it names, the data the header names,
// and never anything more.
class TestTableFetch : public QObject
{
    Q_OBJECT

    static FetchedTable fetchNow(TableFetcher& fetcher, const QString& address)
    {
        // The spy has to exist before fetch is called, because some failures may be reported
        // during that call. That is also why the spy is looked at before waiting: wait would sit
        // out its ten seconds for a second signal. If nothing arrives in time, a default
        // FetchedTable is returned and the caller's comparisons judge that.
        QSignalSpy spy(&fetcher, &TableSource::fetched);
        fetcher.fetch(address);
        if (spy.isEmpty() && !spy.wait(10000))
            return {};
        return spy.front().front().value<FetchedTable>();
    }

    // Limits small enough to cross with a few thousand bytes. The header's is lower than the first
    // document's, so a header of about 2000 bytes can break its own limit of 1024 while staying
    // under 4096. The timeout of half a second keeps the row that never gets an answer short.
    static FetchLimits smallLimits()
    {
        FetchLimits limits;
        limits.firstDocumentBytes = 4096;
        limits.headerBytes = 1024;
        limits.dataBytes = 4096;
        limits.timeoutMs = 500;
        return limits;
    }

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<FetchedTable>(); }

    void pageHeaderAndData()
    {
        // The redirect moves the base address: h/header.json is resolved against /t/index.html,
        // not /moved, and gives /t/h/header.json. From there data.json becomes /t/h/data.json;
        // resolved against the page it would be /t/data.json.
        LocalHttpServer server;
        server.set("/t/index.html", {200, page});
        server.set("/t/h/header.json", {200, header});
        server.set("/t/h/data.json", {200, data});
        server.redirect("/moved", "/t/index.html");
        TableFetcher fetcher;
        QSignalSpy progress(&fetcher, &TableSource::progress);
        const FetchedTable result = fetchNow(fetcher, server.url("/moved"));
        QCOMPARE(result.problem.kind, TableError::None);
        QCOMPARE(result.table.name, QStringLiteral("Invented"));
        QCOMPARE(result.table.levels, QStringList({"2", "1"}));
        QCOMPARE(result.table.entries.size(), std::size_t(2));
        QCOMPARE(result.table.entries[1].title, QStringLiteral("Two"));
        // The header's address, not the page's, places the data.
        QCOMPARE(server.requested,
                 QStringList({"/moved", "/t/index.html", "/t/h/header.json", "/t/h/data.json"}));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.back().at(0).toInt(), int(TableSource::Data));
    }

    void theServersCharacterSetIsRead()
    {
        QStringEncoder euc("EUC-JP");
        if (!euc.isValid())
            QSKIP("this Qt decodes no EUC-JP");
        LocalHttpServer server;
        const QByteArray eucData = euc.encode(
            QStringLiteral("[{\"level\": 1, \"title\": \"サクラ\", \"artist\": \"A\"}]"));
        // The bytes are no valid UTF-8, so the title comes out right only if the charset is
        // carried from the Content-Type header to the decoding. This address is the data itself,
        // with no page or header before it.
        server.set("/data.json",
                   {200, eucData, "Content-Type: application/json; charset=EUC-JP\r\n"});
        TableFetcher fetcher;
        const FetchedTable result = fetchNow(fetcher, server.url("/data.json"));
        QCOMPARE(result.problem.kind, TableError::None);
        QCOMPARE(result.table.entries.size(), std::size_t(1));
        QCOMPARE(result.table.entries[0].title, QStringLiteral("サクラ"));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<TableError>("error");
        QTest::addColumn<QString>("detail");
        QTest::newRow("404") << QByteArray("/none") << TableError::HttpStatus << "404";
        QTest::newRow("a page that names no table")
            << QByteArray("/plain.html") << TableError::NoTableInPage << "";
        QTest::newRow("a header that is not JSON")
            << QByteArray("/badheader.html") << TableError::NotJson << "";
        QTest::newRow("a body over the limit, said in advance")
            << QByteArray("/big") << TableError::TooLarge << "";
        QTest::newRow("a body over the limit, not said")
            << QByteArray("/big-unsaid") << TableError::TooLarge << "";
        QTest::newRow("a header over its own limit")
            << QByteArray("/bigheader.html") << TableError::TooLarge << "";
        // The chain set up below has eight redirects, /loop0 to /loop8, which is more than the
        // five that the failure's detail reports.
        QTest::newRow("redirects without end")
            << QByteArray("/loop0") << TableError::TooManyRedirects << "5";
        QTest::newRow("a server that never answers")
            << QByteArray("/hangs") << TableError::TimedOut << "";
        // A local file may be typed as an address, as localFiles does, but a document from the
        // network must not lead to one.
        QTest::newRow("a page on the network that names a local file")
            << QByteArray("/local.html") << TableError::UnsupportedScheme << "";
        // The length has 20 digits, above the largest signed 64-bit number of about 9.2 * 10^18.
        // It must count as too large, not as unknown or zero, although the body is just two bytes.
        QTest::newRow("a length too large to count")
            << QByteArray("/huge-length") << TableError::TooLarge << "";
    }
    void failures()
    {
        QFETCH(QByteArray, path);
        QFETCH(TableError, error);
        QFETCH(QString, detail);
        LocalHttpServer server;
        server.set("/none", {404, "not here"});
        server.set("/plain.html", {200, "<html><p>hello</p></html>"});
        server.set("/badheader.html", {200, "<meta name=bmstable content=bad.json>"});
        server.set("/bad.json", {200, "{not json"});
        // 5000 bytes against a limit of 4096. With the length stated, the answer can be refused
        // from its headers; /big-unsaid leaves it out, so there the bytes must be counted as they
        // arrive.
        server.set("/big", {200, QByteArray(5000, ' ')});
        server.set("/big-unsaid", {200, QByteArray(5000, ' '), {}, false});
        server.set("/bigheader.html", {200, "<meta name=bmstable content=bighead.json>"});
        server.set("/bighead.json", {200, "{\"data_url\": \"" + QByteArray(2000, 'd') + "\"}"});
        for (int i = 0; i < 8; ++i)
            server.redirect("/loop" + QByteArray::number(i), "/loop" + QByteArray::number(i + 1));
        server.set("/local.html", {200, "<meta name=bmstable content='file:///etc/hostname'>"});
        server.set("/huge-length", {200, "[]", "Content-Length: 99999999999999999999\r\n", false});
        TableFetcher fetcher;
        fetcher.setLimits(smallLimits());
        const FetchedTable result = fetchNow(fetcher, server.url(path));
        QCOMPARE(result.problem.kind, error);
        if (!detail.isEmpty())
            QCOMPARE(result.problem.detail, detail);
        QVERIFY(!result.problem.address.isEmpty());
        QVERIFY(!fetcher.isFetching());
    }

    // A compressed body that would unpack to far more than it is (here
    // 100 MB of spaces in 100 KB): refused in one clear sentence, with the
    // default limits, and soon.
    void aCompressionBomb()
    {
        LocalHttpServer server;
        // qCompress puts four bytes with the unpacked length before the zlib stream. They are cut
        // off, because HTTP's deflate coding is the zlib stream alone.
        const QByteArray zlib = qCompress(QByteArray(100 * 1024 * 1024, ' '), 9).mid(4);
        server.set("/bomb", {200, zlib, "Content-Encoding: deflate\r\n"});
        TableFetcher fetcher;
        const FetchedTable result = fetchNow(fetcher, server.url("/bomb"));
        QCOMPARE(result.problem.kind, TableError::CannotUnpack);
        QVERIFY(!fetcher.isFetching());
    }

    // A web address without a host is refused as such, before any request.
    void addressesWithoutAHost_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("the scheme alone") << "http://";
        QTest::newRow("a path alone") << "https:///table/header.json";
    }
    void addressesWithoutAHost()
    {
        QFETCH(QString, typed);
        TableFetcher fetcher;
        const FetchedTable result = fetchNow(fetcher, typed);
        QCOMPARE(result.problem.kind, TableError::NoHost);
        QVERIFY(!fetcher.isFetching());
    }

    // An address that cannot be read is named in the failure as it was
    // typed (without the spaces at its ends); one that is no valid address
    // at all was named as nothing, 「」 in the window.
    void refusedAddressesAreNamedAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        QTest::newRow("another scheme") << "ftp://example.com/x"
                                        << "ftp://example.com/x";
        // This one and the next have a web scheme but cannot be parsed as a URL. They count as
        // UnsupportedScheme, whereas NoHost is for addresses that merely lack the host.
        QTest::newRow("a host left open") << "https://[::1"
                                          << "https://[::1";
        QTest::newRow("a port that is no number") << " http://example.com:port/ "
                                                  << "http://example.com:port/";
        QTest::newRow("a scheme alone") << "javascript:"
                                        << "javascript:";
    }
    void refusedAddressesAreNamedAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, named);
        TableFetcher fetcher;
        const FetchedTable result = fetchNow(fetcher, typed);
        QCOMPARE(result.problem.kind, TableError::UnsupportedScheme);
        QCOMPARE(result.problem.address, named);
        QVERIFY(!fetcher.isFetching());
    }

    void cancelled()
    {
        LocalHttpServer server;
        TableFetcher fetcher;
        QSignalSpy spy(&fetcher, &TableSource::fetched);
        fetcher.fetch(server.url("/hangs"));
        // Waits until the request has reached the server, so that cancel meets a fetch under way
        // and not one still about to start.
        QTRY_COMPARE(server.requested.size(), 1);
        fetcher.cancel();
        // No event loop runs between cancel and this line, so the Cancelled result has to be
        // emitted inside cancel itself. The short wait below then gives the aborted reply time to
        // report a second one, which it must not.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.front().front().value<FetchedTable>().problem.kind, TableError::Cancelled);
        QVERIFY(!fetcher.isFetching());
        QTest::qWait(50);
        QCOMPARE(spy.size(), 1); // nothing comes later
    }

    // A server on a thread of its own that sends a body without end as fast
    // as it is taken: the fetch takes little more than its limit from it,
    // whatever the speed (before the reply's buffer was bounded, Qt Network
    // took in hundreds of megabytes before the limit was checked).
    void aFastEndlessBodyIsTakenOnlyToTheLimit()
    {
        std::atomic<qint64> sent{0};
        std::atomic<bool> stop{false};
        std::promise<quint16> port;
        // The listener is created in the thread that uses it and works with blocking waits, as no
        // event loop runs there. The port is handed over after listen, so the client cannot
        // connect too early.
        std::thread sender([&] {
            QTcpServer listener;
            listener.listen(QHostAddress::LocalHost);
            port.set_value(listener.serverPort());
            if (!listener.waitForNewConnection(10000))
                return;
            QTcpSocket* socket = listener.nextPendingConnection();
            while (!socket->readAll().contains("\r\n\r\n") && socket->waitForReadyRead(10000)) {
            }
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            const QByteArray block(64 * 1024, ' ');
            // Three things end the sending: the stop flag, a closed connection, or 4 GiB sent,
            // which bounds the test even if the fetcher never stops reading.
            while (!stop && sent < qint64(4) * 1024 * 1024 * 1024 &&
                   socket->state() == QAbstractSocket::ConnectedState) {
                if (socket->write(block) != block.size())
                    break;
                sent += block.size();
                // The block must leave the socket's own buffer before the next is written.
                // Otherwise sent would count bytes piled up in this process instead of bytes the
                // client's side has taken.
                while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(2000)) {
                }
                if (socket->bytesToWrite() > 0)
                    break; // the client takes nothing more
            }
            delete socket;
        });
        const quint16 serverPort = port.get_future().get();
        FetchLimits limits;
        limits.firstDocumentBytes = 64 * 1024 * 1024; // as by default
        TableFetcher fetcher;
        fetcher.setLimits(limits);
        const FetchedTable result =
            fetchNow(fetcher, QStringLiteral("http://127.0.0.1:%1/endless").arg(serverPort));
        // Stop and join come before the comparisons: a failed one leaves the slot, and destroying
        // a thread that is still joinable ends the program. After the join, sent no longer
        // changes. The bound is 64 + 48 = 112 MiB.
        stop = true;
        sender.join();
        QCOMPARE(result.problem.kind, TableError::TooLarge);
        // The limit, what the reply may hold and the loopback's socket buffers.
        QVERIFY2(sent < limits.firstDocumentBytes + 48 * 1024 * 1024,
                 qPrintable(QStringLiteral("%1 bytes sent").arg(sent.load())));
    }

    // An address as a browser shows it (spaces, kanji) is a web address,
    // never a file name; one of another scheme is none.
    void addressesAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("plain") << "https://example.com/table/"
                               << QByteArray("https://example.com/table/");
        QTest::newRow("a space and kanji, as shown")
            << " http://example.com/表 page.html "
            << QByteArray("http://example.com/%E8%A1%A8%20page.html");
        // An existing escape is kept: %E8 must not become %25E8, or the server would be asked for
        // another page.
        QTest::newRow("already encoded") << "http://example.com/%E8%A1%A8%20page.html"
                                         << QByteArray("http://example.com/%E8%A1%A8%20page.html");
        QTest::newRow("the scheme in capitals")
            << "HTTPS://example.com/x" << QByteArray("https://example.com/x");
        QTest::newRow("another scheme") << "ftp://example.com/x" << QByteArray();
    }
    void addressesAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, url);
        QCOMPARE(TableFetcher::addressUrl(typed).toEncoded(), url);
    }

    void localFiles()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("h")));
        // Returns a bool for the caller to verify, since QVERIFY leaves its function with a plain
        // return and cannot be used where a value is due. The file is closed, and so flushed, when
        // the lambda ends.
        const auto put = [&](const QString& name, const QByteArray& bytes) {
            QFile file(dir.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        QVERIFY(put(QStringLiteral("table.html"), page));
        QVERIFY(put(QStringLiteral("h/header.json"), header));
        QVERIFY(put(QStringLiteral("h/data.json"), data));
        TableFetcher fetcher;
        FetchedTable result = fetchNow(fetcher, dir.filePath(QStringLiteral("table.html")));
        QCOMPARE(result.problem.kind, TableError::None);
        QCOMPARE(result.table.entries.size(), std::size_t(2));
        // The data alone: a table without a name.
        result = fetchNow(
            fetcher, QUrl::fromLocalFile(dir.filePath(QStringLiteral("h/data.json"))).toString());
        QCOMPARE(result.problem.kind, TableError::None);
        QCOMPARE(result.table.name, QString());
        // With no header there is no level_order, so the levels stand in order of first
        // appearance, 1 then 2, the reverse of what the header would give.
        QCOMPARE(result.table.levels, QStringList({"1", "2"}));
        result = fetchNow(fetcher, dir.filePath(QStringLiteral("none.html")));
        QCOMPARE(result.problem.kind, TableError::FileFailed);
        result = fetchNow(fetcher, dir.path());
        QCOMPARE(result.problem.kind, TableError::FileFailed);
        result = fetchNow(fetcher, QStringLiteral("ftp://example.invalid/table.html"));
        QCOMPARE(result.problem.kind, TableError::UnsupportedScheme);
    }
};

QTEST_GUILESS_MAIN(TestTableFetch)
#include "tst_table_fetch.moc"
