#include "ui/qt_threads.h"

#include "ui/pool_threads.h"

#include <QAccessible>

bool startQtThreads(QThreadPool& pool)
{
    // Asking whether accessibility is on creates the platform's bridge.
    return startQtThreads(pool, [] { QAccessible::isActive(); });
}

bool startQtThreads(QThreadPool& pool, const std::function<void()>& startBridge)
{
    if (!threadStarts())
        return false;
    startBridge();
    return keepPoolThreads(pool) > 0;
}
