#pragma once

#include <memory>
#include <new>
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
