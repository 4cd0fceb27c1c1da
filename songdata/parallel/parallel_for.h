#pragma once

#include <cstddef>
#include <functional>

// How many threads parallelFor uses: the machine's cores, at least one.
std::size_t workerCount();

// Calls work(part, begin, end) for parts of [0, count) that cover it in
// order, side by side on the machine's cores (the calling thread among
// them), and returns when all are done. parts is at most workerCount() and each
// part at least minimumPart long. The first exception a part throws is
// thrown again here once every thread has ended.
void parallelFor(
    std::size_t count, std::size_t minimumPart,
    const std::function<void(std::size_t part, std::size_t begin, std::size_t end)>& work);

// How many parts parallelFor makes of count.
std::size_t partCount(std::size_t count, std::size_t minimumPart);
