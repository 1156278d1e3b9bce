// Counts the calling thread's mutex locks: this binary's pthread_mutex_lock stands in front of
// the C library's (exported, so the C++ runtime's and a loaded plug-in's calls come here too).
#include "lock_watch.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace {
// Constant-initialised thread words, as the heap watch keeps: reading them calls nothing.
thread_local bool watching = false;
thread_local int64_t locks = 0;

using LockFn = int (*)(pthread_mutex_t*);
std::atomic<LockFn> realLock{nullptr};

// Looked up on first use too (libraries lock mutexes before this file's initialisers run),
// without a guarded static, whose guard could itself lock. Two threads may both look it up:
// the same answer.
LockFn RealLock() {
  LockFn f = realLock.load(std::memory_order_acquire);
  if (f == nullptr) {
    f = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    realLock.store(f, std::memory_order_release);
  }
  return f;
}

// Before main, so that no counted call is the lookup's own (dlsym allocates).
__attribute__((constructor)) void FindRealLock() { RealLock(); }
}  // namespace

void StartLockWatch() {
  locks = 0;
  watching = true;
}

int64_t StopLockWatch() {
  watching = false;
  return locks;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORNELLE_LOCK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORNELLE_LOCK_SANITIZED 1
#endif
#endif

#if defined(VORNELLE_LOCK_SANITIZED)
bool LockWatchCounts() { return false; }
#else
bool LockWatchCounts() { return true; }

extern "C" __attribute__((visibility("default"))) int pthread_mutex_lock(
    pthread_mutex_t* mutex) noexcept {
  if (watching) ++locks;
  return RealLock()(mutex);
}
#endif
