// A picture of the wave a sound designer chooses settings by: one period of the wavetable the
// engine's own generator makes for Waveform, Strength and Lowpass, its harmonics below it.
#pragma once

#include <cstdint>
#include <string>

// PNG or SVG by the name's extension; true when the name has one of them.
bool IsPictureName(const std::string& path);

// Draws the picture into `path` (through a temporary file). Returns "" or a problem.
std::string DrawWavePicture(const std::string& path, int32_t waveform, int32_t strength,
                            int32_t lowpass);
