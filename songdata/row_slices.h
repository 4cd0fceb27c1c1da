#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Runs work(begin, end, out) over fixed slices of 0 … count - 1 side by
// side and joins the slices' outputs in slice order. Slices are the same for
// every run on every machine, so the joined result is too; only how many run
// at once depends on the cores. Threads take the next slice left, and the
// calling thread takes part, so the work gets done even when no thread can
// be started. The first exception of any slice is thrown here.
template <typename T = std::uint32_t, typename Work>
std::vector<T> gatherInSlices(std::size_t count, Work work)
{
    constexpr std::size_t sliceRows = 1 << 15;
    constexpr std::size_t maxThreads = 8;
    const std::size_t slices = (count + sliceRows - 1) / sliceRows;
    std::vector<std::vector<T>> outputs(slices);
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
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
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            next = slices;
        }
    };

    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min({slices, maxThreads, cores}) - (slices > 0 ? 1 : 0);
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) {
        try {
            pool.emplace_back(runSlices);
        } catch (const std::system_error&) {
            break; // fewer helpers; the slices still get done below
        }
    }
    runSlices();
    for (std::thread& thread : pool)
        thread.join();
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
