// Counts the test binary's heap allocations, for tests that a loop allocates nothing.
#ifndef ZERB_TESTS_ALLOC_COUNT_UTIL_H_
#define ZERB_TESTS_ALLOC_COUNT_UTIL_H_

#include <cstdint>

namespace zerb::testing {

// Calls of operator new (every form but the aligned ones) since the program began.
uint64_t allocation_count();

}  // namespace zerb::testing

#endif  // ZERB_TESTS_ALLOC_COUNT_UTIL_H_
