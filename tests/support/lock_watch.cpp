// Counts the calling thread's mutex locks: this binary's pthread_mutex_lock stands in front of
// the C library's (exported, so the C++ runtime's calls come here too) and counts.
#include "lock_watch.h"

#include <dlfcn.h>
#include <pthread.h>

namespace {
// Constant-initialised thread words, as the heap watch keeps: reading them calls nothing.
thread_local bool watching = false;
thread_local int64_t locks = 0;

using LockFn = int (*)(pthread_mutex_t*);
// Found before main, so that no counted call is the lookup's own (dlsym allocates); a lock
// taken before that finds it on the way.
LockFn FindLock() { return reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock")); }
LockFn realLock = FindLock();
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
  if (realLock == nullptr) realLock = FindLock();
  return realLock(mutex);
}
#endif
