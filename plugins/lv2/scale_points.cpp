// The labelled values of each control port.
#include "scale_points.h"

#include "lv2_ports.h"

namespace {

// Each port's rows must stay together, since ScalePointsOf returns one unbroken run and a second
// group for the same port would not be found. Rows of the control ports need whole numbers: the
// context menu and the Turtle's integer ports cast the value to int32_t, which would cut off a
// fraction.
constexpr ScalePoint kPoints[] = {
    {kParamWaveform, 0, "first wave, the default"},
    {kParamWaveform, 64, "wave 64"},
    {kParamWaveform, 128, "last wave"},

    {kParamStrength, 0, "plain sawtooth"},
    {kParamStrength, 32, "a little rough"},
    {kParamStrength, 64, "halfway to random phases"},
    {kParamStrength, 128, "random phases, the default"},

    {kParamLowpass, 2, "one harmonic, a sine (1 bins)"},
    {kParamLowpass, 5, "dark (4 bins)"},
    {kParamLowpass, 17, "mellow (16 bins)"},
    {kParamLowpass, 65, "bright (64 bins)"},
    {kParamLowpass, 129, "all harmonics (128 bins)"},

    {kParamShape, 1, "a thin slice of the wave (0.03)"},
    {kParamShape, 16, "half a read (0.50)"},
    {kParamShape, 32, "a sawtooth stays plain (1.00)"},
    {kParamShape, 64, "folded twice (2.00)"},
    {kParamShape, 128, "folded four times (4.00)"},

    {kParamDecay, 0, "fastest fall"},
    {kParamDecay, 32, "quick fall, the default"},
    {kParamDecay, 64, "slower fall"},
    {kParamDecay, 127, "slowest fall"},
    {kParamDecay, 128, "no fall, the note holds its level (infinite)"},

    {kParamRelease, 0, "shortest fade"},
    {kParamRelease, 32, "short fade, the default"},
    {kParamRelease, 64, "longer fade"},
    {kParamRelease, 127, "longest fade"},

    {kPortVolume, -60, "quietest: a thousandth"},
    {kPortVolume, -20, "a tenth"},
    {kPortVolume, -6, "about half"},
    {kPortVolume, 0, "as played, the default"},
    {kPortVolume, 6, "about double"},

    {kPortLevel, -90, "silence"},
    {kPortLevel, 0, "full scale"},
};

}  // namespace

const std::span<const ScalePoint> kScalePoints{kPoints};

// Skips to the port's first row, then runs on to the first row of another port. For
// kParamStrength, first stops at 3 and end at 7, giving four points. A port without rows leaves
// both at the table's size, so the span is empty. The result is a view into the static table.
std::span<const ScalePoint> ScalePointsOf(uint32_t port) {
  size_t first = 0;
  while (first < kScalePoints.size() && kScalePoints[first].port != port) ++first;
  size_t end = first;
  while (end < kScalePoints.size() && kScalePoints[end].port == port) ++end;
  return kScalePoints.subspan(first, end - first);
}
