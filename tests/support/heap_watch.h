// Counts the calling thread's heap calls (allocations and releases) between Start and Stop.
// For the tests and fuzzers that hold the engine to "nothing touches the heap after CreateMachine".
#pragma once

#include <cstdint>

// Per thread: a call on another thread (a runtime's helper thread starting up, a host's worker)
// is not the watched code's, and is not counted.
void StartHeapWatch();
// This thread's heap calls since its StartHeapWatch.
int64_t StopHeapWatch();
