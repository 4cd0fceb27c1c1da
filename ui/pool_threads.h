#pragma once

class QThreadPool;

// Starts every thread of pool now and keeps it for good, so that the pool
// never has to start a thread later.
//
// Qt's painting cuts large images (a conversion, a smooth scale, a wide
// fill) into parts, gives them to the global pool and waits for them all.
// A part handed to a pool thread that the system then refuses to start
// (a process limit on threads, an address-space limit that the rows and
// the sorting threads have used up by then) is never run, and the window
// waited for it for ever, with nothing painted. Threads started while the
// program starts are there whenever it paints. Where not all of them can be
// started, the pool is kept to the ones that did, so that no part is ever
// handed to a thread that is not there (nor waited for when the program
// ends). Says how many started: with none, the pool still starts a thread
// for the first task it is given, and painting waits on it.
int keepPoolThreads(QThreadPool& pool);

// Whether the system starts a thread at this moment: asked with a thread of
// our own, as Qt's pool does not tell whether one of its threads failed to
// start.
bool threadStarts();
