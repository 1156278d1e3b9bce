// The library's two entry points and the static info record the host reads.
#include "exports/exports.h"

#include <new>

#include "machine/machine.h"
#include "machine/param_table.h"

namespace {

constexpr int32_t kMachineKind = 1;  // makes sound from its parameters alone
constexpr int32_t kInfoVersion = 15;

const ParameterSpec* const kParamPointers[kParamCount] = {
    &kParamSpecs[0], &kParamSpecs[1], &kParamSpecs[2], &kParamSpecs[3], &kParamSpecs[4],
    &kParamSpecs[5], &kParamSpecs[6], &kParamSpecs[7], &kParamSpecs[8],
};

const InfoRecord kInfo = {
    kMachineKind,
    kInfoVersion,
    0,  // flags
    1,  // minTracks
    kVoices,
    kGlobalParamCount,
    kTrackParamCount,
    kParamPointers,
    0,        // settingCount
    nullptr,  // settings
    "kx vornelle",
    "vornelle",
    "kx vornelle developers",
    "About kx vornelle...",
    nullptr,  // extension
};

}  // namespace

const InfoRecord* GetInfo() { return &kInfo; }

MachineBase* CreateMachine() {
  void* storage = ::operator new(sizeof(Machine), std::nothrow);
  if (storage == nullptr) return nullptr;
  return new (storage) Machine();
}
