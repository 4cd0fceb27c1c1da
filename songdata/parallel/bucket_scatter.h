#pragma once

#include "songdata/parallel/parallel_for.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// Sends every row of a step to one of a number of buckets, on every core and
// stably: a bucket's rows keep their order, the first part's before the
// second's. Made by counting each part's rows per bucket; place() then
// hands every row its position in the buckets laid end to end, so that
// the rows can be scattered there, or read back from there, part by part
// without any part writing where another does.
class BucketScatter
{
public:
    // bucketOf(row) is the bucket of a row, below buckets; it is asked once
    // per row here, in the order of the rows within each part.
    template <typename BucketOf>
    BucketScatter(const Parts& parts, std::size_t buckets, const BucketOf& bucketOf)
        : m_parts(parts), m_buckets(buckets), m_next(parts.size() * buckets, 0),
          m_bucketStart(buckets + 1, 0)
    {
        parallelFor(m_parts, [&](std::size_t part, std::size_t begin, std::size_t end) {
            // Counted in a vector of the part's own: parts counting side by
            // side in one array would share its cache lines.
            std::vector<std::size_t> counts(m_buckets, 0);
            for (std::size_t row = begin; row < end; ++row)
                ++counts[bucketOf(row)];
            std::copy(counts.begin(), counts.end(), m_next.begin() + offset(part));
        });
        std::size_t at = 0;
        for (std::size_t bucket = 0; bucket < m_buckets; ++bucket) {
            m_bucketStart[bucket] = at;
            for (std::size_t part = 0; part < m_parts.size(); ++part)
                at += std::exchange(m_next[std::size_t(offset(part)) + bucket], at);
        }
        m_bucketStart[m_buckets] = at;
    }

    // Where a bucket starts; bucketStart(buckets) is the number of rows.
    std::size_t bucketStart(std::size_t bucket) const { return m_bucketStart[bucket]; }

    // Calls place(row, position) for every row, with the same bucketOf as
    // when made; each part's rows in their order, the parts side by side.
    template <typename BucketOf, typename Place>
    void place(const BucketOf& bucketOf, const Place& place) const
    {
        parallelFor(m_parts, [&](std::size_t part, std::size_t begin, std::size_t end) {
            std::vector<std::size_t> next(m_next.begin() + offset(part),
                                          m_next.begin() + offset(part + 1));
            for (std::size_t row = begin; row < end; ++row)
                place(row, next[bucketOf(row)]++);
        });
    }

private:
    std::ptrdiff_t offset(std::size_t part) const { return std::ptrdiff_t(part * m_buckets); }

    const Parts m_parts;
    const std::size_t m_buckets;
    std::vector<std::size_t> m_next; // [part * buckets + bucket]: where the part's rows of it start
    std::vector<std::size_t> m_bucketStart;
};
