#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// A thread that runs one function; QThread::create needs std::async, which
// not every Windows compiler's standard library has.
class SliceThread final : public QThread
{
public:
    explicit SliceThread(std::function<void()> run) : m_run(std::move(run)) {}

private:
    void run() override { m_run(); }

    std::function<void()> m_run;
};

// Runs work(begin, end, out) over fixed slices of 0 … count - 1 side by
// side and joins the slices' outputs in slice order. Slices are the same for
// every run on every machine, so the joined result is too; only how many run
// at once depends on the cores. Threads take the next slice left, and the
// calling thread takes part, so the work gets done even when no thread
// starts. The first exception of any slice is thrown here.
template <typename T = std::uint32_t, typename Work>
std::vector<T> gatherInSlices(std::size_t count, Work work)
{
    constexpr std::size_t sliceRows = 1 << 15;
    constexpr std::size_t maxThreads = 8;
    const std::size_t slices = (count + sliceRows - 1) / sliceRows;
    std::vector<std::vector<T>> outputs(slices);
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    QMutex failureLock;
    const auto runSlices = [&] {
        try {
            // Each slice fills a vector of its own thread and hands it over
            // when done: vectors side by side in outputs share cache lines.
            for (std::size_t s = next++; s < slices; s = next++) {
                std::vector<T> out;
                work(s * sliceRows, std::min(count, (s + 1) * sliceRows), out);
                outputs[s] = std::move(out);
            }
        } catch (...) {
            const QMutexLocker lock(&failureLock);
            if (!failure)
                failure = std::current_exception();
            next = slices;
        }
    };

    const std::size_t cores = std::size_t(std::max(1, QThread::idealThreadCount()));
    const std::size_t helpers = std::min({slices, maxThreads, cores}) - (slices > 0 ? 1 : 0);
    std::vector<std::unique_ptr<QThread>> pool;
    try {
        pool.reserve(helpers); // so that no started thread is lost to a throw
        for (std::size_t t = 0; t < helpers; ++t) {
            pool.push_back(std::make_unique<SliceThread>(runSlices));
            pool.back()->start();
        }
    } catch (const std::bad_alloc&) {
        // Fewer helpers; the slices still get done below.
    }
    runSlices();
    for (const auto& thread : pool)
        thread->wait();
    if (failure)
        std::rethrow_exception(failure);

    std::size_t total = 0;
    for (const auto& out : outputs)
        total += out.size();
    std::vector<T> joined;
    joined.reserve(total);
    for (const auto& out : outputs)
        joined.insert(joined.end(), out.begin(), out.end());
    return joined;
}
