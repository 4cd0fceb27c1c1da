#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// An allocator whose vectors leave new elements of a trivial type as they
// find them instead of zeroing them. A vector of a million rows sized at
// once costs nothing then, and its pages are first touched by the parts
// that fill it, side by side, instead of by one thread zeroing them all.
template <typename T> struct UninitializedAllocator : std::allocator<T>
{
    template <typename U> struct rebind
    {
        using other = UninitializedAllocator<U>;
    };

    UninitializedAllocator() = default;
    template <typename U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

    template <typename U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <typename U, typename... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// A vector whose new elements are left unset, to be filled in parts.
template <typename T> using UnsetVector = std::vector<T, UninitializedAllocator<T>>;

// Resizes v to size, its new elements unset. A vector with its own allocator
// moves its elements one at a time when it outgrows its room (a gigabyte of
// text byte by byte); this moves them in one copy instead, to room that
// doubles as the vector's own would. The vector is unchanged when the room
// cannot be had.
template <typename T> void resizeUnset(UnsetVector<T>& v, std::size_t size)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (size <= v.capacity()) {
        v.resize(size);
        return;
    }
    UnsetVector<T> grown;
    grown.reserve(std::max(size, 2 * v.capacity()));
    grown.resize(size);
    if (!v.empty())
        std::memcpy(grown.data(), v.data(), v.size() * sizeof(T));
    v.swap(grown);
}

// Gives v room for capacity elements, moving them in one copy as resizeUnset
// does (reserve would move them one at a time).
template <typename T> void reserveUnset(UnsetVector<T>& v, std::size_t capacity)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (capacity <= v.capacity())
        return;
    UnsetVector<T> grown;
    grown.reserve(capacity);
    grown.resize(v.size());
    if (!v.empty())
        std::memcpy(grown.data(), v.data(), v.size() * sizeof(T));
    v.swap(grown);
}
