// Counts the test binary's heap allocations, for tests that a loop allocates nothing
// or that a structure keeps within a memory bound.
#ifndef ZERB_TESTS_ALLOC_COUNT_UTIL_H_
#define ZERB_TESTS_ALLOC_COUNT_UTIL_H_

#include <cstdint>

namespace zerb::testing {

// Calls of operator new (every form but the aligned ones) since the program began.
uint64_t allocation_count();

// Bytes asked of operator new and not yet given back.
uint64_t bytes_in_use();
// The most bytes_in_use has been since the last call of reset_peak_bytes.
uint64_t peak_bytes();
void reset_peak_bytes();

}  // namespace zerb::testing

#endif  // ZERB_TESTS_ALLOC_COUNT_UTIL_H_
