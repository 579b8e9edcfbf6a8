#pragma once
// Counts the heap a benchmark program uses: its allocation functions replace the global
// ones. Include it in exactly one source file of a program; read g_inUse and g_peak.
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Heap in use and its peak, counted by the allocation functions below.
std::atomic<std::size_t> g_inUse{0}, g_peak{0};

void* counted(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  std::size_t now = g_inUse.fetch_add(n) + n;
  std::size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(p) + 16;
}
void uncounted(void* p) {
  if (!p) return;
  char* base = static_cast<char*>(p) - 16;
  g_inUse.fetch_sub(*reinterpret_cast<std::size_t*>(base));
  std::free(base);
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }
