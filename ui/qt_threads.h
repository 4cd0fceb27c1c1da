#pragma once

#include <functional>

class QThreadPool;

// Starts, while the program starts, the threads that Qt starts later on its
// own and then waits on for ever if the system refuses them (a process
// limit on threads, prlimit --nproc): first the thread of the accessibility
// bridge's bus connection, which the first list or table widget brings up
// and waits for, then every thread of pool (keepPoolThreads), which takes
// what the limit leaves. Under a limit the pool's threads came first and
// left none for the bridge, and the window never appeared.
//
// False where the system starts no thread at all (and then nothing is
// started), or none for the pool after the bridge's: Qt's own threads (the
// display connection's reader, the bridge's, the pool's that painting
// waits on) cannot run then, and a window would neither be drawn nor answer.
bool startQtThreads(QThreadPool& pool);

// The same with the bridge's start-up given, for a test to see the order.
bool startQtThreads(QThreadPool& pool, const std::function<void()>& startBridge);
