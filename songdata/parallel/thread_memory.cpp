#include "songdata/parallel/thread_memory.h"

#include <cstdlib> // defines __GLIBC__ with the C library's headers

#if defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#endif

void boundThreadMemory()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    if (pthread_attr_setstacksize(&attributes, 2 * 1024 * 1024) == 0)
        pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
#endif
}
