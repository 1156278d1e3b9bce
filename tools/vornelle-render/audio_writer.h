// The rendered samples into a WAV or FLAC file with libsndfile: host units (one voice swings
// ±16384, ±32768 is full scale) divided by 32768, the gain applied, and peak and clipping kept.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "output_file.h"

enum class AudioFormat { kWav16, kWav24, kWavFloat, kFlac16, kFlac24 };

// "wav16", "wav24", "wavfloat", "flac16", "flac24". False for any other name.
bool ParseAudioFormat(const std::string& name, AudioFormat& format);
// 16-bit WAV for a .wav name, 16-bit FLAC for .flac; false for other names.
bool FormatForPath(const std::string& path, AudioFormat& format);
const char* FormatName(AudioFormat format);

class AudioWriter {
 public:
  // Creates the temporary file and the encoder. Returns "" or a problem naming `path`.
  std::string Open(const std::string& path, AudioFormat format, int32_t rate, double gainDb);
  // Host-unit samples into the file. They are converted at once and handed to libsndfile in
  // large batches (it writes each batch with a system call), so a problem in the file may
  // surface only at a later Write or at Finish.
  std::string Write(const float* samples, int32_t count);
  // Hands over what is still held, completes the file and renames it into place.
  std::string Finish();
  ~AudioWriter();

  int64_t frames = 0;
  double peak = 0.0;         // largest magnitude written, full scale 1.0, after the gain
  int64_t clipped = 0;       // samples beyond an integer format's range, written as its limit
  int64_t overFullScale = 0; // samples beyond ±1.0 (kept as they are in a float file)

 private:
  std::string path_;
  AudioFormat format_ = AudioFormat::kWav16;
  OutputFile file_;
  SNDFILE* sf_ = nullptr;
  double scale_ = 1.0;
  // Converted samples not yet handed to libsndfile; the format's own type is used.
  std::vector<short> shorts_;
  std::vector<int> ints_;
  std::vector<float> floats_;
  int32_t held_ = 0;

  std::string Flush();
};
