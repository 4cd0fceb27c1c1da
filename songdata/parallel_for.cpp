#include "songdata/parallel_for.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

std::size_t workerCount()
{
    static const std::size_t count = std::max(1u, std::thread::hardware_concurrency());
    return count;
}

std::size_t partCount(std::size_t count, std::size_t minimumPart)
{
    const std::size_t byLength = count / std::max<std::size_t>(minimumPart, 1);
    return std::clamp<std::size_t>(byLength, 1, workerCount());
}

void parallelFor(std::size_t count, std::size_t minimumPart,
                 const std::function<void(std::size_t, std::size_t, std::size_t)>& work)
{
    const std::size_t parts = partCount(count, minimumPart);
    std::vector<std::exception_ptr> errors(parts);
    const auto run = [&](std::size_t part) {
        try {
            work(part, count * part / parts, count * (part + 1) / parts);
        } catch (...) {
            errors[part] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    try {
        threads.reserve(parts - 1);
        for (std::size_t part = 1; part < parts; ++part)
            threads.emplace_back(run, part);
    } catch (...) {
        // Fewer threads than parts: the calling thread does the rest.
        for (std::size_t part = threads.size() + 1; part < parts; ++part)
            run(part);
    }
    run(0);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}
