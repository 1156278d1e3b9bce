// The machine's value texts at the session's rate.
#include "value_texts.h"

#include <cstdio>
#include <cstring>

#include "exports/exports.h"

void ValueTexts::Init(int32_t rate) {
  rateFromHost = rate > 0;
  timing = HostTiming{};
  timing.samplesPerSecond = rateFromHost ? rate : kAssumedRate;
  machine = CreateMachine();
  if (machine == nullptr) return;
  // ValueText reads only the timing record. Initialise is left out: it would set the voices'
  // pitch scale, which this window's machine never plays with.
  machine->timing = &timing;
}

void ValueTexts::Destroy() {
  if (machine != nullptr) machine->Destroy(kDestroyFree);
  machine = nullptr;
}

void ValueTexts::Text(int32_t control, int32_t value, char (&out)[kValueTextSize]) const {
  // Copied at once: the machine formats into one buffer that its next call overwrites.
  const char* text = machine != nullptr ? machine->ValueText(control, value) : nullptr;
  if (text != nullptr) {
    std::snprintf(out, sizeof out, "%s", text);
  } else {
    std::snprintf(out, sizeof out, "%d", static_cast<int>(value));
  }
}
