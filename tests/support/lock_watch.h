// Counts the calling thread's mutex locks between Start and Stop, beside the heap watch, for the
// tests that hold the C interface's real-time calls to "takes no lock".
#pragma once

#include <cstdint>

// Per thread, as the heap watch. Counts pthread_mutex_lock (std::mutex's lock among them).
void StartLockWatch();
// This thread's locks since its StartLockWatch.
int64_t StopLockWatch();
// False under a sanitizer, whose runtime has its own entry points: the count is then 0.
bool LockWatchCounts();
