#include "ui/pool_threads.h"

#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

bool threadStarts()
{
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

int keepPoolThreads(QThreadPool& pool)
{
    pool.setExpiryTimeout(-1);
    const int wanted = pool.maxThreadCount();
    // Each task waits until all are handed out, so that every one of them
    // takes a new thread instead of one that has finished its task.
    const auto gate = std::make_shared<QSemaphore>(0);
    int started = 0;
    while (started < wanted && threadStarts()) {
        pool.start([gate] { gate->acquire(); });
        ++started;
    }
    pool.setMaxThreadCount(std::max(started, 1));
    gate->release(started);
    return started;
}
