// Counts calls that the plug-in's run() must never make (the heap, mutex locks) and the
// wave's regenerations, by standing in for the C library's functions within this process.
#pragma once

#include <cstdint>

struct CallCounts {
  int64_t heap;   // malloc, calloc, realloc, the aligned allocations, free of a block
  int64_t locks;  // pthread_mutex_lock
  int64_t atan2;  // one per spectral bin of a regeneration
};

// Whether heap and lock calls are counted: not under a sanitizer, which brings its own.
bool CountsHeapAndLocks();

// Counting is per thread: calls made on this thread since ResetCalls.
void ResetCalls();
CallCounts Calls();
