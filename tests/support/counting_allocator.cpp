#include "tests/support/counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

std::atomic<std::size_t> g_live{0}, g_peak{0};
std::atomic<bool> g_armed{false};
std::thread::id g_armed_by;

// Every block carries its size in a header of `align` bytes before the
// pointer handed out, so that delete can count it.
void* allocate(std::size_t size, std::size_t align) {
  if (g_armed.load() && std::this_thread::get_id() != g_armed_by) throw std::bad_alloc();
  if (align < sizeof(std::size_t)) align = sizeof(std::size_t);
  if (align < alignof(std::max_align_t)) align = alignof(std::max_align_t);
  const std::size_t total = (size + 2 * align - 1) / align * align;
  char* base = static_cast<char*>(std::aligned_alloc(align, total));
  if (base == nullptr) throw std::bad_alloc();
  char* p = base + align;
  reinterpret_cast<std::size_t*>(p)[-1] = size;
  reinterpret_cast<std::size_t*>(p)[-2] = align;
  const std::size_t live = g_live.fetch_add(size) + size;
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p;
}

void release(void* ptr) {
  if (ptr == nullptr) return;
  char* p = static_cast<char*>(ptr);
  const std::size_t size = reinterpret_cast<std::size_t*>(p)[-1];
  const std::size_t align = reinterpret_cast<std::size_t*>(p)[-2];
  g_live.fetch_sub(size);
  std::free(p - align);
}

}  // namespace

namespace counting_allocator {

std::size_t live_bytes() { return g_live.load(); }
std::size_t peak_bytes() { return g_peak.load(); }
void reset_peak() { g_peak.store(g_live.load()); }
void fail_on_other_threads(bool armed) {
  g_armed_by = std::this_thread::get_id();
  g_armed.store(armed);
}

}  // namespace counting_allocator

// The alignment header needs at least two size_t: 16 bytes.
static_assert(alignof(std::max_align_t) >= 2 * sizeof(std::size_t), "header does not fit");

void* operator new(std::size_t size) { return allocate(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t align) { return allocate(size, static_cast<std::size_t>(align)); }
void* operator new[](std::size_t size, std::align_val_t align) {
  return allocate(size, static_cast<std::size_t>(align));
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
// The nothrow forms too (std::stable_sort's buffer, among others): the C++
// library's own call the forms above, but a sanitizer runtime brings its own,
// whose blocks would reach release() without a header.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size, alignof(std::max_align_t));
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return allocate(size, static_cast<std::size_t>(align));
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept {
  return operator new(size, align, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
