#include "platform/FreeMemory.h"

// Any C library header names the library; without one, __GLIBC__ is not yet defined below.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReleaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
