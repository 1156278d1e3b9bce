// Pictures a sound designer chooses settings by: the table the engine's generator makes, one
// period of what a voice plays at the chosen Shape and its harmonics; and a sheet of all Waveforms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class MachineLibrary;
class OutputFile;

constexpr int32_t kWaveParams = 4;  // Waveform, Strength, Lowpass, Shape: the first four globals

// The four wave parameters' values, with the machine's own names and texts for them.
struct WaveSettings {
  int32_t values[kWaveParams];
  std::string labels[kWaveParams];         // e.g. "Lowpass 47 bins", as the host shows them
  std::vector<std::string> waveformTexts;  // the text of every Waveform, lowest first
  int32_t lowestWaveform;
  int32_t rate;  // output rate in Hz, for the picture's Nyquist mark
};

// Asks a machine from the library for the texts of `globals` (the first four used) and of
// every Waveform. Returns "" or a problem.
std::string DescribeWave(const MachineLibrary& library, const uint8_t* globals, int32_t rate,
                         WaveSettings& settings);

// "Waveform 9 · Strength 56 · Lowpass 47 bins · Shape 1.25"; from 1, without the Waveform.
std::string WaveTitle(const WaveSettings& settings, int32_t from = 0);

// PNG or SVG by the name's extension; true when the name has one of them.
bool IsPictureName(const std::string& path);

// Draws the table, the played period and its harmonics into `file`'s temporary file (PNG or SVG
// by its final name), and says in `summary` where the harmonics' energy lies. The caller
// commits the file. Returns "" or a problem.
std::string DrawWavePicture(OutputFile& file, const WaveSettings& settings, std::string& summary);

// Draws the played period of every Waveform at the settings' Strength, Lowpass and Shape, each
// labelled, the chosen Waveform framed, into `file` as DrawWavePicture does.
std::string DrawWaveSheet(OutputFile& file, const WaveSettings& settings);
