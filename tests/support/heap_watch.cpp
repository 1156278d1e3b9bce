// Counts the calling thread's heap calls between Start and Stop, for every binary that links it.
// Under a sanitizer its allocator hooks report each call; elsewhere this binary's own malloc
// family stands in front of the C library's and counts.
#include "heap_watch.h"

#include <cstddef>

namespace {
// Plain thread-local words with constant initialisers: reading them from inside an allocator
// hook calls nothing and allocates nothing (the executable's static TLS block holds them).
thread_local bool watching = false;
thread_local int64_t heapCalls = 0;

void Count() {
  if (watching) ++heapCalls;
}
}  // namespace

void StartHeapWatch() {
  heapCalls = 0;
  watching = true;
}

int64_t StopHeapWatch() {
  watching = false;
  return heapCalls;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORNELLE_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define VORNELLE_HEAP_HOOKS 1
#endif
#endif

#if defined(VORNELLE_HEAP_HOOKS)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*,
                                                                          size_t),
                                                         void (*onFree)(const volatile void*));

namespace {
// The hooks only take note: a sanitizer's own report allocates too, and must run to its end (so
// that a fuzzer saves the input behind it).
void OnMalloc(const volatile void*, size_t) { Count(); }
void OnFree(const volatile void*) { Count(); }

// Installed before main, so every test and every fuzzer input of the binary is covered. The
// sanitizer runtime keeps several hooks: libFuzzer's own stay in place beside these.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace

#else

// glibc's own entry points, which the replacements below forward to.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

// Default visibility: the C and C++ runtimes, and plug-ins the binary loads, must find these in
// place of their own (the binary exports them; see heap_watch.cmake).
#define HEAP_EXPORT extern "C" __attribute__((visibility("default")))

HEAP_EXPORT void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}

HEAP_EXPORT void* calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}

HEAP_EXPORT void* realloc(void* p, size_t size) {
  Count();
  return __libc_realloc(p, size);
}

HEAP_EXPORT void free(void* p) {
  if (p != nullptr) Count();
  __libc_free(p);
}

HEAP_EXPORT void* aligned_alloc(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

HEAP_EXPORT void* memalign(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

HEAP_EXPORT int posix_memalign(void** out, size_t alignment, size_t size) {
  Count();
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return 12;  // ENOMEM
  *out = p;
  return 0;
}

#endif
