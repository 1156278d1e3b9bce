// Counts the calling thread's heap calls and mutex locks through the shared heap and lock
// watches, and stands in for the C library's atan2 to count the wave's regenerations. The
// executable exports these names, so the loaded plug-in binds to them too.
// No <cmath> here: its declaration of atan2 would not match this definition.
#include "call_counter.h"

#include <dlfcn.h>

#include <atomic>

#include "heap_watch.h"
#include "lock_watch.h"

namespace {

// Static thread storage: counting allocates nothing.
thread_local bool counting = false;
thread_local CallCounts counts{};

using Atan2Function = double (*)(double, double);

// Looked up on first use, and once before main so that no counted call is the lookup's own
// (dlsym allocates). Two threads may both look it up: the same answer.
std::atomic<Atan2Function> realAtan2{nullptr};
Atan2Function RealAtan2() {
  Atan2Function f = realAtan2.load(std::memory_order_acquire);
  if (f == nullptr) {
    f = reinterpret_cast<Atan2Function>(dlsym(RTLD_NEXT, "atan2"));
    realAtan2.store(f, std::memory_order_release);
  }
  return f;
}
__attribute__((constructor)) void FindRealAtan2() { RealAtan2(); }

}  // namespace

bool CountsLocks() { return LockWatchCounts(); }

void StartCounting() {
  counts = CallCounts{};
  counting = true;
  StartHeapWatch();
  StartLockWatch();
}

CallCounts StopCounting() {
  counts.locks = StopLockWatch();
  counts.heap = StopHeapWatch();
  counting = false;
  return counts;
}

// Default visibility: the build hides symbols by default, and the plug-in must find it.
extern "C" __attribute__((visibility("default"))) double atan2(double y, double x) noexcept {
  if (counting) ++counts.atan2;
  return RealAtan2()(y, x);
}
