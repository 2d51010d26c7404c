#pragma once
// The process heap set up for image-sized values, once, when the function node module loads.
//
// Values passed between function nodes are often images of one to tens of megabytes: every run of
// a chain frees each node's previous result and allocates the next, beside the work buffers of the
// library called (OpenCV's Canny takes another megabyte for a 1024 x 1024 image). glibc sizes its
// thresholds after the largest buffer freed so far: for megabyte images it keeps them in the heap
// but gives the heap's top back to the system once two megabytes of it are free. A chain frees
// that much at most steps, so the same pages are returned and faulted in again (cleared, page by
// page, with a system call each way) over and over: with 1024 x 1024 grey images this took up to
// half of a 20-node OpenCV chain's time, falling on whichever side of a run happened to own the
// buffer next to the top.
//
// `keepImageBuffersInHeap` fixes the thresholds where glibc's own adaptation ends, for 32 MiB
// buffers: buffers below 32 MiB come from the heap, and up to 64 MiB of free heap top is kept for
// the next run. Larger buffers still get their own mapping and go back to the system when freed.
// Allocator settings that the user gave in the environment are left as they are, and so is any
// C library other than glibc.

#include "support/export.hpp"

namespace plexora::callable {

/// Buffers below this size are taken from the heap (glibc's largest adaptive mmap threshold).
inline constexpr int kHeapBufferLimit = 32 * 1024 * 1024;
/// Free heap top kept for reuse (glibc keeps twice its mmap threshold).
inline constexpr int kKeptHeapTop = 2 * kHeapBufferLimit;

/// True when the environment sets the allocator's thresholds (MALLOC_MMAP_THRESHOLD_,
/// MALLOC_TRIM_THRESHOLD_, MALLOC_TOP_PAD_, or a glibc.malloc tunable in GLIBC_TUNABLES).
PLEXORA_API bool environmentSetsHeapThresholds();

/// Sets the thresholds above unless the environment set them or the C library is not glibc.
/// True when it set them. Safe to call more than once.
PLEXORA_API bool keepImageBuffersInHeap();

} // namespace plexora::callable
