#include "songdata/parallel/parallel_for.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Threads that stay for the life of the program and take a share of each
// parallelFor. Starting a thread costs tens of microseconds, as much as a
// part of a 16 MB read's packing; a load makes dozens of such calls.
//
// One call has the threads at a time. A call made while they are busy (from
// inside a part, or from a second thread) runs its parts on its own thread:
// the same parts, so the same result.
class Workers
{
public:
    static Workers& instance()
    {
        static Workers workers;
        return workers;
    }

    // Runs job on the calling thread and on up to helpers of the threads;
    // false when the threads are busy and nothing was run.
    bool run(std::size_t helpers, const std::function<void()>& job)
    {
        std::unique_lock<std::mutex> held(m_lock, std::try_to_lock);
        if (!held.owns_lock() || m_job)
            return false;
        startThreads(helpers);
        m_job = &job;
        m_open = std::min(helpers, m_threads.size());
        m_running = 0;
        held.unlock();
        m_wake.notify_all();

        job();

        held.lock();
        m_open = 0; // a thread that wakes only now has nothing left to do
        m_done.wait(held, [this] { return m_running == 0; });
        m_job = nullptr;
        return true;
    }

    ~Workers()
    {
        {
            const std::lock_guard<std::mutex> held(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    Workers() = default;

    // Called with the lock held.
    void startThreads(std::size_t wanted)
    {
        try {
            while (m_threads.size() < wanted)
                m_threads.emplace_back([this] { serve(); });
        } catch (...) {
            // Fewer threads (no memory, or the system refused one): the
            // calling thread still takes every part left.
        }
    }

    void serve()
    {
        std::unique_lock<std::mutex> held(m_lock);
        for (;;) {
            m_wake.wait(held, [this] { return m_stopping || m_open > 0; });
            if (m_stopping)
                return;
            --m_open;
            ++m_running;
            const std::function<void()>& job = *m_job;
            held.unlock();
            job();
            held.lock();
            if (--m_running == 0)
                m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<std::thread> m_threads;
    const std::function<void()>* m_job = nullptr;
    std::size_t m_open = 0;    // threads that may still join the job
    std::size_t m_running = 0; // threads inside the job
    bool m_stopping = false;
};

} // namespace

namespace {
std::atomic<std::size_t (*)()> injectedCount{nullptr};
}

void setWorkerCountForTesting(std::size_t (*count)())
{
    injectedCount = count;
}

std::size_t workerCount()
{
    const auto injected = injectedCount.load();
    const std::size_t count =
        injected ? injected() : std::size_t(std::max(1, QThread::idealThreadCount()));
    return std::clamp<std::size_t>(count, 1, maxParts);
}

// A step too short for two parts does not ask for the worker count: asking
// is a system call (the CPU set), and settling a sort's runs of tied keys
// cuts tens of thousands of short runs into parts, a twentieth of a 場所
// click when it asked for each.
Parts::Parts(std::size_t count, std::size_t minimumPart)
    : m_count(count), m_size(count / std::max<std::size_t>(minimumPart, 1))
{
    m_size = m_size <= 1 ? 1 : std::min(m_size, workerCount());
}

void parallelFor(const Parts& parts,
                 const std::function<void(std::size_t, std::size_t, std::size_t)>& work)
{
    // Each thread takes the next part left, and the calling thread takes
    // part too, so every part is done even when no other thread helps.
    const std::size_t size = parts.size();
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    const std::function<void()> runParts = [&] {
        try {
            for (std::size_t part = next++; part < size; part = next++)
                work(part, parts.begin(part), parts.end(part));
        } catch (...) {
            if (!failed.exchange(true))
                failure = std::current_exception();
            next = size;
        }
    };
    if (size == 1 || !Workers::instance().run(size - 1, runParts))
        runParts();
    if (failure)
        std::rethrow_exception(failure);
}

void parallelFor(std::size_t count, std::size_t minimumPart,
                 const std::function<void(std::size_t, std::size_t)>& work)
{
    parallelFor(Parts(count, minimumPart),
                [&](std::size_t, std::size_t begin, std::size_t end) { work(begin, end); });
}

void parallelForEach(std::size_t count, const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next{0};
    parallelFor(Parts(count, 1), [&](std::size_t, std::size_t, std::size_t) {
        try {
            for (std::size_t item = next++; item < count; item = next++)
                work(item);
        } catch (...) {
            next = count;
            throw;
        }
    });
}
