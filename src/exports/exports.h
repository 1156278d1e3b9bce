// The library's two entry points, exported by these plain names and nothing else.
#pragma once

#include "host/host_types.h"
#include "host/machine_base.h"

#if defined(_WIN32)
#define MACHINE_EXPORT __declspec(dllexport)
#else
#define MACHINE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// The static description of the machine; the same record on every call.
MACHINE_EXPORT const InfoRecord* GetInfo();
// A new machine from the general heap, or null when the allocation fails.
MACHINE_EXPORT MachineBase* CreateMachine();
}
