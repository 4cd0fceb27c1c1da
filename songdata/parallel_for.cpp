#include "songdata/parallel_for.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

std::size_t workerCount()
{
    return std::size_t(std::max(1, QThread::idealThreadCount()));
}

std::size_t partCount(std::size_t count, std::size_t minimumPart)
{
    const std::size_t byLength = count / std::max<std::size_t>(minimumPart, 1);
    return std::clamp<std::size_t>(byLength, 1, workerCount());
}

void parallelFor(std::size_t count, std::size_t minimumPart,
                 const std::function<void(std::size_t, std::size_t, std::size_t)>& work)
{
    // Parts are fixed by count alone; threads take the next part left and
    // the calling thread takes part too, so every part is done even when
    // no thread starts.
    const std::size_t parts = partCount(count, minimumPart);
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    const auto runParts = [&] {
        try {
            for (std::size_t part = next++; part < parts; part = next++)
                work(part, count * part / parts, count * (part + 1) / parts);
        } catch (...) {
            if (!failed.exchange(true))
                failure = std::current_exception();
            next = parts;
        }
    };
    std::vector<std::thread> pool;
    try {
        pool.reserve(parts - 1); // so that no started thread is lost to a throw
        for (std::size_t t = 1; t < parts; ++t)
            pool.emplace_back(runParts);
    } catch (...) {
        // Fewer threads (no memory, or the system refused one); the parts
        // still get done below.
    }
    runParts();
    for (std::thread& thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}
