// The machine's own value texts at the session's sample rate, for the LV2 window: a machine of
// the engine linked into the window's binary, asked through ValueText as its host asks it.
#pragma once

#include <cstdint>

#include "host/host_types.h"

class MachineBase;

// The rate the texts assume where the host names none: the machine's usual rate, at which
// Decay 32 reads "18.96 ms".
constexpr int32_t kAssumedRate = 44100;
// Room for any text: the machine's longest is 16 characters, a plain int32 11.
constexpr int32_t kValueTextSize = 24;

struct ValueTexts {
  MachineBase* machine;  // null when the heap refused; the texts are then plain numbers
  HostTiming timing;
  bool rateFromHost;  // whether the host gave the rate, or the texts assume kAssumedRate

  // A machine reading its rate from `rate`, or kAssumedRate where `rate` is 0 or less (the host
  // named none). Allocates the machine.
  void Init(int32_t rate);
  void Destroy();
  // The machine's text for the global parameter's value, or the value itself where the machine
  // has none, copied into `out`.
  void Text(int32_t control, int32_t value, char (&out)[kValueTextSize]) const;
};
