// A control's float (an LV2 port's, a slider's) as the byte the machine's parameter receives.
#include "live/control_value.h"

#include <cmath>

int32_t ControlValue(float value, const ParameterSpec& param, int32_t previous) {
  if (std::isnan(value)) return previous;
  // In double, where adding one half to a float is exact (in float, 0.49999997f + 0.5f
  // would round up to 1).
  const double v = value;
  if (v <= param.minValue) return param.minValue;
  if (v >= param.maxValue) return param.maxValue;
  return static_cast<int32_t>(std::floor(v + 0.5));
}

int32_t HeldToRange(int64_t value, const ParameterSpec& param) {
  if (value < param.minValue) return param.minValue;
  if (value > param.maxValue) return param.maxValue;
  return static_cast<int32_t>(value);
}
