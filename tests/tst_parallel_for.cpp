#include "songdata/parallel/parallel_for.h"

#include <QDeadlineTimer>
#include <QTest>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Runs parallelFor and checks that its parts cover [0, count) once each,
// in order of their numbers; returns how many parts there were.
std::size_t coverOnce(std::size_t count, std::size_t minimumPart)
{
    std::vector<std::atomic<int>> seen(count);
    std::mutex lock;
    const Parts cut(count, minimumPart);
    std::vector<std::pair<std::size_t, std::size_t>> parts(cut.size());
    parallelFor(cut, [&](std::size_t part, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            ++seen[i];
        const std::lock_guard<std::mutex> held(lock);
        parts[part] = {begin, end};
    });
    for (std::size_t i = 0; i < count; ++i)
        if (seen[i] != 1)
            return 0;
    std::size_t at = 0;
    for (const auto& [begin, end] : parts) {
        if (begin != at || end < begin)
            return 0;
        at = end;
    }
    return at == count ? parts.size() : 0;
}

} // namespace

class TestParallelFor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void coversEveryIndexOnce_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("minimumPart");
        QTest::newRow("nothing") << 0 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("shorter than a part") << 100 << 4096;
        QTest::newRow("a part per thread") << 100000 << 1;
        QTest::newRow("uneven parts") << 1000003 << 4096;
    }
    void coversEveryIndexOnce()
    {
        QFETCH(int, count);
        QFETCH(int, minimumPart);
        // Again and again, so that threads left from one call meet the next.
        for (int run = 0; run < 50; ++run)
            QCOMPARE(coverOnce(std::size_t(count), std::size_t(minimumPart)),
                     Parts(std::size_t(count), std::size_t(minimumPart)).size());
    }

    // However many cores the machine reports, a step has at most maxParts
    // parts, so a part's number fits the 16 bits the sort keeps it in.
    void partsAreBounded()
    {
        setWorkerCountForTesting([]() -> std::size_t { return 100000; });
        const std::size_t many = Parts(10000000, 1).size();
        setWorkerCountForTesting([]() -> std::size_t { return 0; });
        const std::size_t none = Parts(10000000, 1).size();
        setWorkerCountForTesting(nullptr);
        QCOMPARE(many, maxParts);
        QCOMPARE(none, std::size_t(1));
    }

    // A call from inside a part, or from two threads at once, still does
    // all its parts.
    void nestedAndConcurrentCalls()
    {
        std::atomic<bool> nestedOk{true};
        parallelFor(64, 1, [&](std::size_t, std::size_t) {
            if (coverOnce(10000, 16) == 0)
                nestedOk = false;
        });
        QVERIFY(nestedOk);

        std::atomic<int> good{0};
        std::vector<std::thread> callers;
        for (int t = 0; t < 4; ++t)
            callers.emplace_back([&] {
                for (int run = 0; run < 20; ++run)
                    if (coverOnce(50000, 64) != 0)
                        ++good;
            });
        for (std::thread& caller : callers)
            caller.join();
        QCOMPARE(good.load(), 4 * 20);
    }

    // The first exception of a part comes back to the caller, and the
    // threads are free for the next call.
    void exceptionReachesTheCaller()
    {
        for (int run = 0; run < 10; ++run) {
            bool thrown = false;
            try {
                parallelFor(Parts(100000, 1), [](std::size_t part, std::size_t, std::size_t) {
                    if (part == 1)
                        throw std::runtime_error("part 1");
                });
            } catch (const std::runtime_error& e) {
                thrown = QByteArray(e.what()) == "part 1";
            }
            QVERIFY(thrown || workerCount() == 1);
            QVERIFY(coverOnce(100000, 1) != 0);
        }
    }

    // Every item is done once, on any number of workers.
    void eachItemOnce_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("workers");
        QTest::newRow("nothing") << 0 << 2;
        QTest::newRow("one item") << 1 << 3;
        QTest::newRow("one worker") << 1000 << 1;
        QTest::newRow("more items than workers") << 1000 << 3;
        QTest::newRow("more workers than items") << 5 << 15;
    }
    void eachItemOnce()
    {
        QFETCH(int, count);
        QFETCH(int, workers);
        static std::size_t wanted;
        wanted = std::size_t(workers);
        setWorkerCountForTesting([] { return wanted; });
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(count));
        for (int run = 0; run < 20; ++run)
            parallelForEach(seen.size(), [&](std::size_t item) { ++seen[item]; });
        setWorkerCountForTesting(nullptr);
        for (const std::atomic<int>& times : seen)
            QCOMPARE(times.load(), 20);
    }

    // A thread held up on one item does not hold up the others: the rest
    // are taken by the threads that are free. With a fixed share each, the
    // held thread would have half of them still to do.
    void aHeldThreadTakesNoMoreItems()
    {
        setWorkerCountForTesting([]() -> std::size_t { return 2; });
        constexpr std::size_t count = 64;
        std::atomic<std::size_t> done{0};
        bool othersDoneMeanwhile = false;
        parallelForEach(count, [&](std::size_t item) {
            if (item == 0) {
                QDeadlineTimer deadline(5000);
                while (done.load() < count - 1 && !deadline.hasExpired())
                    std::this_thread::yield();
                othersDoneMeanwhile = done.load() == count - 1;
            }
            ++done;
        });
        setWorkerCountForTesting(nullptr);
        QCOMPARE(done.load(), count);
        QVERIFY(othersDoneMeanwhile);
    }

    // The first exception comes back to the caller, and the threads stop
    // taking items: of items that take a tenth of a millisecond each, the
    // other threads do not go on through the rest.
    void anItemsExceptionReachesTheCaller()
    {
        setWorkerCountForTesting([]() -> std::size_t { return 3; });
        constexpr std::size_t count = 20000;
        std::atomic<std::size_t> started{0};
        bool caught = false;
        try {
            parallelForEach(count, [&](std::size_t item) {
                ++started;
                if (item == 10)
                    throw std::runtime_error("item 10");
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            });
        } catch (const std::runtime_error& e) {
            caught = QByteArray(e.what()) == "item 10";
        }
        setWorkerCountForTesting(nullptr);
        QVERIFY(caught);
        QVERIFY(started.load() < count / 2);
        QVERIFY(coverOnce(100000, 1) != 0);
    }
};

QTEST_GUILESS_MAIN(TestParallelFor)
#include "tst_parallel_for.moc"
