// The library's two entry points and the static info record the host reads.
#include "exports/exports.h"

#include <array>
#include <new>

#include "machine/machine.h"
#include "machine/param_table.h"

namespace {

constexpr int32_t kMachineKind = 1;  // makes sound from its parameters alone
constexpr int32_t kInfoVersion = 15;

// The info record lists the parameters by address: one for each row of the table, in its order.
constexpr std::array<const ParameterSpec*, kParamCount> RowAddresses() {
  std::array<const ParameterSpec*, kParamCount> rows{};
  for (int32_t i = 0; i < kParamCount; ++i) rows[i] = &kParamSpecs[i];
  return rows;
}
constexpr std::array<const ParameterSpec*, kParamCount> kParamPointers = RowAddresses();

// Constant-initialised: a host may read it before the library's constructors have run.
constinit const InfoRecord kInfo = {
    kMachineKind,
    kInfoVersion,
    0,  // flags
    1,  // minTracks
    kVoices,
    kGlobalParamCount,
    kTrackParamCount,
    kParamPointers.data(),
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
