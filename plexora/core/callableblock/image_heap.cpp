/*
 * Raises glibc's mmap and trim thresholds through mallopt, unless the environment already carries
 * an allocator setting; with another C library it changes nothing and returns false.
 */
#include "core/callableblock/image_heap.hpp"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace plexora::callable {

bool environmentSetsHeapThresholds()
{
    // A variable that is set but empty counts too, since getenv returns null just for an absent
    // one.
    for (const char* name : {"MALLOC_MMAP_THRESHOLD_", "MALLOC_TRIM_THRESHOLD_", "MALLOC_TOP_PAD_"}) {
        if (std::getenv(name))
            return true;
    }
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && std::strstr(tunables, "glibc.malloc.") != nullptr;
}

bool keepImageBuffersInHeap()
{
#if defined(__GLIBC__)
    if (environmentSetsHeapThresholds())
        return false;
    // The mmap threshold first: setting either one stops glibc adapting both.
    return mallopt(M_MMAP_THRESHOLD, kHeapBufferLimit) == 1 && mallopt(M_TRIM_THRESHOLD, kKeptHeapTop) == 1;
#else
    return false;
#endif
}

} // namespace plexora::callable
