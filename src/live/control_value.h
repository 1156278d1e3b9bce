// A control's float (an LV2 port's, a slider's) as the byte the machine's parameter receives.
// Controls carry floats; the machine's parameters are integers within their table's range.
#pragma once

#include <cstdint>

#include "host/host_types.h"

// `value` rounded to the nearest integer (halves upward) and held inside the parameter's
// minimum and maximum; infinities land on the nearer end. NaN carries no value and gives
// `previous` back.
int32_t ControlValue(float value, const ParameterSpec& param, int32_t previous);
// An integer `value` held inside the parameter's minimum and maximum.
int32_t HeldToRange(int64_t value, const ParameterSpec& param);
