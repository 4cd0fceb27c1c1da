#pragma once

// Takes the place of the C library's pthread_create in a test program, so
// that the test can refuse threads as the system does under a process limit
// (ulimit -u, a container's pids.max): pthread_create fails with EAGAIN and
// std::thread throws. Include it in one file of the program only: it
// defines the function. Link the program with the dl library.
#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

namespace refusedThreads {

// How many more threads may start; negative: no limit.
inline std::atomic<int> threadsAllowed{-1};

} // namespace refusedThreads

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    std::atomic<int>& allowedNow = refusedThreads::threadsAllowed;
    for (int allowed = allowedNow.load(); allowed >= 0;) {
        if (allowed == 0)
            return EAGAIN;
        if (allowedNow.compare_exchange_weak(allowed, allowed - 1))
            break;
    }
    return create(thread, attributes, start, argument);
}
