// A test binary that links counting_allocator.cpp replaces the global
// operator new and delete: every allocation is counted, the peak of live
// bytes is kept, and allocations can be made to fail on every thread but
// the one that armed the failure.
#ifndef LINK_TOOLKIT_COUNTING_ALLOCATOR_H
#define LINK_TOOLKIT_COUNTING_ALLOCATOR_H

#include <cstddef>

namespace counting_allocator {

// Bytes currently allocated through operator new.
std::size_t live_bytes();

// The largest live_bytes() since the last reset_peak().
std::size_t peak_bytes();
void reset_peak();

// While armed, operator new throws std::bad_alloc on every thread other than
// the calling one.
void fail_on_other_threads(bool armed);

}  // namespace counting_allocator

#endif
