#include "songdata/parallel/thread_memory.h"

#include <QtGlobal>
#include <cstdlib> // defines __GLIBC__ with the C library's headers

#if !defined(Q_OS_WIN) && defined(__GLIBC__)
#include <malloc.h>
#endif

void boundThreadMemory()
{
#if !defined(Q_OS_WIN) && defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}
