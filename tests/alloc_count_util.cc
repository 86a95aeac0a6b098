// Replaces the global operator new and delete with counting ones over malloc.
#include "alloc_count_util.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_bytes{0};
std::atomic<uint64_t> g_peak{0};

// Each block begins with its size, so that a delete without one gives it back;
// the header keeps the block aligned as malloc's are.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* counted_allocation(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  char* p = static_cast<char*>(std::malloc(size + kHeader));
  if (p == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(p) = size;
  const uint64_t now = g_bytes.fetch_add(size, std::memory_order_relaxed) + size;
  uint64_t peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return p + kHeader;
}

void* counted_or_null(std::size_t size) noexcept {
  try {
    return counted_allocation(size);
  } catch (...) {
    return nullptr;
  }
}

void counted_free(void* block) noexcept {
  if (block == nullptr) return;
  char* p = static_cast<char*>(block) - kHeader;
  g_bytes.fetch_sub(*reinterpret_cast<std::size_t*>(p), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

namespace zerb::testing {
uint64_t allocation_count() { return g_allocations.load(std::memory_order_relaxed); }
uint64_t bytes_in_use() { return g_bytes.load(std::memory_order_relaxed); }
uint64_t peak_bytes() { return g_peak.load(std::memory_order_relaxed); }
void reset_peak_bytes() { g_peak.store(bytes_in_use(), std::memory_order_relaxed); }
}  // namespace zerb::testing

// Every form that can pair with another is replaced, so that a sanitizer build sees
// malloc matched with free throughout.
void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted_or_null(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_or_null(size);
}
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }
