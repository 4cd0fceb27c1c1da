#pragma once

#include "songdata/parallel/parallel_for.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Runs work(begin, end, out) over fixed slices of 0 … count - 1 side by
// side and joins the slices' outputs in slice order. Slices are the same for
// every run on every machine, so the joined result is too; only how many run
// at once, and which thread takes which, depends on the cores (each thread
// takes the next slice left, so a slower core takes fewer). The first exception of any slice is
// thrown here.
template <typename T = std::uint32_t, typename Work>
std::vector<T> gatherInSlices(std::size_t count, Work work)
{
    constexpr std::size_t sliceRows = 1 << 15;
    const std::size_t slices = (count + sliceRows - 1) / sliceRows;
    std::vector<std::vector<T>> outputs(slices);
    parallelForEach(slices, [&](std::size_t s) {
        // Each slice fills a vector of its own and hands it over when done:
        // vectors side by side in outputs share cache lines.
        std::vector<T> out;
        work(s * sliceRows, std::min(count, (s + 1) * sliceRows), out);
        outputs[s] = std::move(out);
    });

    std::size_t total = 0;
    for (const auto& out : outputs)
        total += out.size();
    std::vector<T> joined;
    joined.reserve(total);
    for (const auto& out : outputs)
        joined.insert(joined.end(), out.begin(), out.end());
    return joined;
}
