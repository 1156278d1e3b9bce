// Stands in for the C library's allocator, pthread_mutex_lock and atan2, counting each call per
// thread. The executable exports these names, so the loaded plug-in binds to them too.
// No <cmath> or <cstdlib> here: their declarations would not match these definitions.
#include "call_counter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORNELLE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORNELLE_SANITIZED 1
#endif
#endif

namespace {

// Static thread storage: counting allocates nothing.
thread_local CallCounts counts{};

using Atan2Function = double (*)(double, double);
using LockFunction = int (*)(pthread_mutex_t*);

// Looked up on first use (libraries lock mutexes before this file's initialisers run), without
// a guarded static, whose guard could itself lock. Two threads may both look it up: same answer.
template <typename Function>
Function Real(std::atomic<Function>& slot, const char* name) {
  Function f = slot.load(std::memory_order_acquire);
  if (f == nullptr) {
    f = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    slot.store(f, std::memory_order_release);
  }
  return f;
}

std::atomic<Atan2Function> realAtan2{nullptr};
std::atomic<LockFunction> realLock{nullptr};

// Before main, so that no counted call is the lookup's own (dlsym allocates).
__attribute__((constructor)) void FindRealFunctions() {
  Real(realAtan2, "atan2");
  Real(realLock, "pthread_mutex_lock");
}

}  // namespace

void ResetCalls() { counts = CallCounts{}; }
CallCounts Calls() { return counts; }

extern "C" double atan2(double y, double x) noexcept {
  ++counts.atan2;
  return Real(realAtan2, "atan2")(y, x);
}

#if defined(VORNELLE_SANITIZED)

bool CountsHeapAndLocks() { return false; }

#else

bool CountsHeapAndLocks() { return true; }

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) noexcept {
  ++counts.heap;
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
  ++counts.heap;
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) noexcept {
  ++counts.heap;
  return __libc_realloc(block, size);
}
void* memalign(size_t alignment, size_t size) noexcept {
  ++counts.heap;
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) noexcept {
  ++counts.heap;
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
  ++counts.heap;
  *block = __libc_memalign(alignment, size);
  return *block == nullptr ? 12 : 0;  // ENOMEM
}
void free(void* block) noexcept {
  if (block != nullptr) ++counts.heap;
  __libc_free(block);
}
int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
  ++counts.locks;
  return Real(realLock, "pthread_mutex_lock")(mutex);
}
}

#endif
