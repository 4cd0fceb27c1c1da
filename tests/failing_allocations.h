#pragma once

// Takes the place of operator new and delete in a test program, so that the
// test can make an allocation fail as it would when memory runs out, on
// whichever thread makes it. Include it in one file of the program only:
// it defines the operators.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace failingAllocations {

// While not negative, how many more allocations of at least `smallest`
// bytes succeed; the one after them fails, and then the count stops (-1).
inline std::atomic<long> allocationsLeft{-1};
inline std::atomic<std::size_t> smallest{0};
// While not zero, every allocation of exactly this many bytes fails.
inline std::atomic<std::size_t> failSize{0};

inline void* allocate(std::size_t size)
{
    if (size >= smallest.load() && allocationsLeft.load() >= 0 && allocationsLeft.fetch_sub(1) == 0)
        throw std::bad_alloc();
    const std::size_t failing = failSize.load();
    if (failing != 0 && size == failing)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace failingAllocations

void* operator new(std::size_t size)
{
    return failingAllocations::allocate(size);
}
void* operator new[](std::size_t size)
{
    return failingAllocations::allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return failingAllocations::allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
