#pragma once

#include <QString>
#include <new>
#include <utility>

// An allocation that failed, and what the command was doing then ("to sort
// the 1000000 rows of songs.sdb"), for the one line the command ends with.
struct OutOfMemory
{
    QString doing;
};

// Runs step; an allocation failure inside it becomes OutOfMemory saying what
// was being done. A failure on another thread counts too: the parallel steps
// hand it back to the thread that asked for them.
template <typename Step> decltype(auto) needingMemory(const QString& doing, Step&& step)
{
    try {
        return std::forward<Step>(step)();
    } catch (const std::bad_alloc&) {
        throw OutOfMemory{doing};
    }
}
