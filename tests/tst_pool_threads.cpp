#include "tests/refused_threads.h"
#include "ui/pool_threads.h"
#include "ui/qt_threads.h"

#include <QAtomicInt>
#include <QImage>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <future>
#include <pthread.h>
#include <system_error>
#include <thread>

// Qt's painting cuts a large image into parts for its global thread pool and
// waits for them; a part handed to a pool thread that the system refused to
// start was never run, and the window hung at its next paint.

using refusedThreads::threadsAllowed;

namespace {

constexpr auto patience = std::chrono::seconds(20);

// Ends the whole program: a hung step cannot be stopped any other way.
[[noreturn]] void hung(const char* what)
{
    std::fprintf(stderr, "FAIL! %s did not end within %lld s\n", what,
                 static_cast<long long>(patience.count()));
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

class TestPoolThreads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { threadsAllowed = -1; }

    // The threads kept at start, then none at all: the conversions and
    // smooth scales that the window's painting cuts into parts still end.
    void paintingWithoutNewThreads()
    {
        keepPoolThreads(*QThreadPool::globalInstance());
        std::promise<void> painted;
        std::future<void> done = painted.get_future();
        std::thread painter([&painted] {
            threadsAllowed = 0;
            for (int round = 0; round < 8; ++round) {
                QImage image(1600, 1200, QImage::Format_RGB32);
                image.fill(Qt::darkCyan);
                const QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                const QImage scaled =
                    converted.scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                Q_UNUSED(scaled);
            }
            painted.set_value();
        });
        if (done.wait_for(patience) != std::future_status::ready)
            hung("painting with no thread to start");
        painter.join();
    }

    void fewerThreadsThanWanted_data()
    {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("startable");
        QTest::addColumn<int>("kept");
        QTest::newRow("every one") << 6 << -1 << 6;
        QTest::newRow("all but one") << 6 << 2 * 5 << 5;
        QTest::newRow("three") << 6 << 2 * 3 << 3;
        QTest::newRow("one") << 6 << 2 * 1 << 1;
        QTest::newRow("one wanted") << 1 << -1 << 1;
    }

    // Where only some threads start (each check takes one, the pool's thread
    // another), the pool keeps to those: more tasks than threads, given once
    // no thread starts any more, all run, and the pool ends.
    void fewerThreadsThanWanted()
    {
        QFETCH(int, wanted);
        QFETCH(int, startable);
        QFETCH(int, kept);
        auto* const pool = new QThreadPool;
        pool->setMaxThreadCount(wanted);
        threadsAllowed = startable;
        keepPoolThreads(*pool);
        threadsAllowed = 0;
        QCOMPARE(pool->maxThreadCount(), kept);
        QAtomicInt ran = 0;
        for (int task = 0; task < 40; ++task)
            pool->start([&ran] { ran.fetchAndAddRelaxed(1); });
        if (!pool->waitForDone(int(std::chrono::milliseconds(patience).count())))
            hung("the pool's tasks");
        QCOMPARE(ran.loadRelaxed(), 40);
        threadsAllowed = -1;
        delete pool;
    }

    void theBridgeBeforeThePool_data()
    {
        QTest::addColumn<int>("startable");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("bridgeThread");
        QTest::addColumn<int>("kept");
        QTest::newRow("no limit") << -1 << true << true << 4;
        QTest::newRow("the bridge and one of the pool") << 1 + 1 + 2 * 1 << true << true << 1;
        QTest::newRow("the bridge and two of the pool") << 1 + 1 + 2 * 2 << true << true << 2;
        QTest::newRow("the bridge alone") << 1 + 1 << false << true << 1;
        QTest::newRow("none") << 0 << false << false << 4;
    }

    // The bridge's thread, which Qt waits for for ever when it is refused,
    // is started before the pool takes what a limit leaves (before, the
    // pool came first and took them all); where no thread starts at all,
    // nothing is started, and where none is left for the pool, which
    // painting waits on, the start says so too.
    void theBridgeBeforeThePool()
    {
        QFETCH(int, startable);
        QFETCH(bool, started);
        QFETCH(bool, bridgeThread);
        QFETCH(int, kept);
        auto* const pool = new QThreadPool;
        pool->setMaxThreadCount(4);
        bool bridgeStarted = false;
        threadsAllowed = startable;
        const bool ok = startQtThreads(*pool, [&bridgeStarted] {
            try {
                std::thread([] {}).join();
                bridgeStarted = true;
            } catch (const std::system_error&) {
            }
        });
        threadsAllowed = -1;
        QCOMPARE(ok, started);
        QCOMPARE(bridgeStarted, bridgeThread);
        QCOMPARE(pool->maxThreadCount(), kept);
        delete pool;
    }
};

QTEST_MAIN(TestPoolThreads)
#include "tst_pool_threads.moc"
