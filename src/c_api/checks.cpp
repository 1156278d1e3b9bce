// The argument checks the C interface's calls share.
#include "c_api/checks.h"

#include "c_api/problem.h"
#include "c_api/vornelle.h"
#include "machine/param_table.h"
#include "player/midi_mapping.h"

namespace {

// Status bytes: channel messages from 0x80 (note off on channel 1), system ones up to 0xFF.
constexpr int32_t kLowestStatus = 0x80;
constexpr int32_t kHighestStatus = 0xFF;

}  // namespace

// The test is half-open while the message names the last valid index: with six parameters, index 5
// passes and 6 is refused as outside 0..5.
int32_t CheckParamIndex(int32_t index) {
  if (index >= 0 && index < kGlobalParamCount) return VORNELLE_OK;
  return Refuse(VORNELLE_ERROR_ARGUMENT, "parameter index %d is outside 0..%d", index,
                kGlobalParamCount - 1);
}

int32_t CheckParamValue(int32_t index, int32_t value) {
  const int32_t checked = CheckParamIndex(index);
  if (checked != VORNELLE_OK) return checked;
  // GlobalParam does no bounds test of its own, so this read must stay below the early return
  // above.
  const ParameterSpec& param = GlobalParam(index);
  if (value >= param.minValue && value <= param.maxValue) return VORNELLE_OK;
  return Refuse(VORNELLE_ERROR_ARGUMENT, "%s %d is outside %d..%d", param.name, value,
                param.minValue, param.maxValue);
}

// The full int32_t is tested before any narrowing, so 128 or -1 is refused and cannot wrap into
// the range. `what` goes to a %s and must be a terminated string.
int32_t CheckDataByte(int32_t value, const char* what) {
  if (value >= 0 && value <= kMidiDataMax) return VORNELLE_OK;
  return Refuse(VORNELLE_ERROR_ARGUMENT, "%s %d is outside 0..%d", what, value, kMidiDataMax);
}

int32_t CheckStatusByte(int32_t status) {
  if (status >= kLowestStatus && status <= kHighestStatus) return VORNELLE_OK;
  // %x takes an unsigned argument, hence the casts; a status of -1 is reported as 0xffffffff.
  return Refuse(VORNELLE_ERROR_ARGUMENT, "status 0x%x is outside 0x%x..0x%x",
                static_cast<unsigned>(status), static_cast<unsigned>(kLowestStatus),
                static_cast<unsigned>(kHighestStatus));
}

int32_t CheckHandle(const void* handle, const char* what) {
  if (handle != nullptr) return VORNELLE_OK;
  return Refuse(VORNELLE_ERROR_ARGUMENT, "no %s (NULL)", what);
}

// A negative count is refused whatever the pointer is, so the NULL test below has to tell apart
// just zero and positive counts.
int32_t CheckOutput(const float* out, int64_t frames) {
  if (frames < 0) {
    return Refuse(VORNELLE_ERROR_ARGUMENT, "frames %lld: give 0 or more",
                  static_cast<long long>(frames));
  }
  if (out == nullptr && frames > 0) return Refuse(VORNELLE_ERROR_ARGUMENT, "no output (NULL)");
  return VORNELLE_OK;
}

const ParameterSpec& GlobalParam(int32_t index) { return kParamSpecs[index]; }
