// Counts the calling thread's heap calls through the shared heap watch, and stands in for the C
// library's pthread_mutex_lock and atan2 to count those. The executable exports these names, so
// the loaded plug-in binds to them too.
// No <cmath> here: its declaration of atan2 would not match this definition.
#include "call_counter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

#include "heap_watch.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORNELLE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORNELLE_SANITIZED 1
#endif
#endif

namespace {

// Static thread storage: counting allocates nothing.
thread_local bool counting = false;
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

void StartCounting() {
  counts = CallCounts{};
  counting = true;
  StartHeapWatch();
}

CallCounts StopCounting() {
  counts.heap = StopHeapWatch();
  counting = false;
  return counts;
}

// Default visibility: the build hides symbols by default, and the plug-in must find these.
#define COUNTER_EXPORT extern "C" __attribute__((visibility("default")))

COUNTER_EXPORT double atan2(double y, double x) noexcept {
  if (counting) ++counts.atan2;
  return Real(realAtan2, "atan2")(y, x);
}

#if defined(VORNELLE_SANITIZED)

bool CountsLocks() { return false; }

#else

bool CountsLocks() { return true; }

COUNTER_EXPORT int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
  if (counting) ++counts.locks;
  return Real(realLock, "pthread_mutex_lock")(mutex);
}

#endif
