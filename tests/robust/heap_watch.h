// Counts the process's heap calls (allocations and releases) between Start and Stop.
// For tests that hold the engine to "nothing touches the heap after CreateMachine".
#pragma once

#include <cstdint>

void StartHeapWatch();
// Heap calls made since StartHeapWatch.
int64_t StopHeapWatch();
