// The object the host drives: operation table pointer, then the five head words.
// The host calls the 19 operations by slot position; each slot's argument count is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_types.h"

// On 32-bit Windows every operation is __thiscall: `this` in ECX, the callee pops its arguments,
// so an operation declared with the wrong number of arguments unbalances the host's stack.
#if defined(_WIN32) && !defined(_WIN64)
#define HOST_CALL __thiscall
#else
#define HOST_CALL
#endif

constexpr int32_t kOperationSlots = 19;

// Bit 0 of Destroy's flags: free the storage after destruction (the host's `delete`).
constexpr uint32_t kDestroyFree = 1;

class MachineBase {
 public:
  // Slot 1 stands where the host's compiler puts a virtual destructor: one slot taking a flags
  // word and returning the object. A C++ virtual destructor would take two slots under g++ and
  // shift every later one, so the destructor below is not virtual and this slot does its work.
  virtual MachineBase* HOST_CALL Destroy(uint32_t /*flags*/) { return this; }
  virtual void HOST_CALL Initialise(HostWord /*hostData*/) {}
  virtual void HOST_CALL ApplyParameters() {}
  virtual bool HOST_CALL Render(float* /*out*/, int32_t /*frames*/, HostWord /*unused*/) {
    return false;
  }
  virtual bool HOST_CALL HostHookA(HostWord, HostWord, HostWord, HostWord) { return false; }
  virtual void HOST_CALL StopAll() {}
  virtual void HOST_CALL HostHookB(HostWord) {}
  virtual void HOST_CALL HostHookC() {}
  virtual void HOST_CALL RunCommand(int32_t /*index*/) {}
  virtual void HOST_CALL SetTrackCount(int32_t /*count*/) {}
  virtual void HOST_CALL HostHookD(HostWord) {}
  virtual bool HOST_CALL HostHookE(HostWord) { return false; }
  virtual void HOST_CALL HostHookF(HostWord, HostWord, HostWord) {}
  virtual void HOST_CALL HostHookG(HostWord) {}
  virtual const char* HOST_CALL ValueText(int32_t /*param*/, int32_t /*value*/) { return nullptr; }
  virtual HostWord HOST_CALL HostHookH() { return 0; }
  virtual bool HOST_CALL HostHookI(HostWord, HostWord, HostWord) { return false; }
  virtual void HOST_CALL HostHookJ() {}
  virtual int32_t HOST_CALL HostHookK(HostWord) { return -1; }

  // The head. The host writes parameter bytes through the first two and sets `timing` itself.
  GlobalParams* globalParams = nullptr;
  TrackParams* trackParams = nullptr;
  void* settingValues = nullptr;
  const HostTiming* timing = nullptr;
  void* hostReserved;  // the host's; never set or read here

 protected:
  MachineBase() {}
  ~MachineBase() = default;
};

// The head's byte offsets, for hosts written in C and for the layout checks.
constexpr size_t kHeadGlobalParams = 1 * sizeof(void*);
constexpr size_t kHeadTrackParams = 2 * sizeof(void*);
constexpr size_t kHeadSettingValues = 3 * sizeof(void*);
constexpr size_t kHeadTiming = 4 * sizeof(void*);
constexpr size_t kHeadHostReserved = 5 * sizeof(void*);

// offsetof on a class with virtual functions is conditionally supported; every compiler that
// builds this library supports it, and the check is worth the warning it would raise.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(offsetof(MachineBase, globalParams) == kHeadGlobalParams);
static_assert(offsetof(MachineBase, trackParams) == kHeadTrackParams);
static_assert(offsetof(MachineBase, settingValues) == kHeadSettingValues);
static_assert(offsetof(MachineBase, timing) == kHeadTiming);
static_assert(offsetof(MachineBase, hostReserved) == kHeadHostReserved);
static_assert(sizeof(MachineBase) == 6 * sizeof(void*));
// The same in bytes, as each host reads the head: table pointer at 0, then one word per field.
static_assert(kHeadGlobalParams == HostOffset(4, 8));
static_assert(kHeadTrackParams == HostOffset(8, 16));
static_assert(kHeadSettingValues == HostOffset(12, 24));
static_assert(kHeadTiming == HostOffset(16, 32));
static_assert(kHeadHostReserved == HostOffset(20, 40));
static_assert(sizeof(MachineBase) == HostOffset(24, 48));
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
