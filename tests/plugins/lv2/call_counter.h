// Counts calls that the plug-in's run() must never make (the heap, mutex locks) and the
// wave's regenerations, on the calling thread, within this process.
#pragma once

#include <cstdint>

struct CallCounts {
  int64_t heap;   // malloc, calloc, realloc, the aligned allocations, free of a block
  int64_t locks;  // pthread_mutex_lock; 0 where CountsLocks() is false
  int64_t atan2;  // one per spectral bin of a regeneration
};

// Whether locks are counted: not under a sanitizer, whose runtime has its own entry points.
bool CountsLocks();

// Counting is per thread: the calls this thread made between StartCounting and StopCounting.
void StartCounting();
CallCounts StopCounting();
