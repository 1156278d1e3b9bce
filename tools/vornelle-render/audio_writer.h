// The rendered samples into a WAV or FLAC file with libsndfile: host units (one voice swings
// ±16384, kFullScale is full scale) divided by kFullScale, the gain applied, and peak and
// clipping kept. A WAV file whose data could pass the 4 GiB that WAV's 32-bit sizes hold is
// written as RF64. libsndfile writes through our own calls, so that every write it makes, the
// encoder's last ones at close included, is checked; and the same samples give the same bytes.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "output_file.h"

enum class AudioFormat { kWav16, kWav24, kWavFloat, kFlac16, kFlac24 };

// The format for an output file name and a --format name (empty when not given): by the
// name's extension, 16-bit WAV for .wav and 16-bit FLAC for .flac; a --format must then be of
// the same kind, and names the format of a file without either extension. "" or a problem.
std::string ChooseFormat(const std::string& path, const std::string& formatName,
                         AudioFormat& format);
const char* FormatName(AudioFormat format);
// The file-name ending of a format's files: ".wav" or ".flac".
const char* FormatEnding(AudioFormat format);
// The largest sample an integer format holds, full scale 1.0 (0 for float, which holds any).
double LargestSample(AudioFormat format);

// Most bytes of sample data a plain WAV file holds: its sizes are 32-bit, and the header and
// the other chunks (format, fact, peak) fit in the margin.
constexpr int64_t kWavDataLimit = 0xFFFFFFFFll - 4096;

class AudioWriter {
 public:
  // Creates the temporary file beside `path`, so that a name that cannot be written fails before
  // any rendering. Returns "" or a problem naming `path`.
  std::string Reserve(const std::string& path);
  // The folder the temporary file is in ("" for the working one, else with a trailing slash).
  const std::string& Folder() const { return file_.Folder(); }
  // The encoder on the reserved file. `mostFrames` bounds the frames that will be written: a
  // WAV whose data could pass `wavDataLimit` is written as RF64 (a WAV that passed it would
  // carry wrapped sizes), and a plain WAV refuses samples past it rather than wrap.
  std::string Start(AudioFormat format, int32_t rate, double gainDb, int64_t mostFrames);
  // Host-unit samples into the file. They are converted at once and handed to libsndfile in
  // large batches (it writes each batch with a system call), so a problem in the file may
  // surface only at a later Write or at Finish.
  std::string Write(const float* samples, int32_t count);
  // Hands over what is still held and completes the file on disk, every write checked.
  std::string Complete();
  // Renames the completed file into place.
  std::string Commit() { return file_.Commit(); }
  ~AudioWriter();

  // Where libsndfile's writes go: the descriptor, and the first error a write met.
  struct Sink {
    int fd = -1;
    int error = 0;
  };

  int64_t frames = 0;
  double peak = 0.0;          // largest magnitude written, full scale 1.0, after the gain
  int64_t clipped = 0;        // samples beyond an integer format's range, written as its limit
  int64_t overFullScale = 0;  // samples beyond ±1.0 (kept as they are in a float file)
  bool rf64 = false;          // whether Start chose RF64
  // Lowered only by tests, which cannot write 4 GiB to see RF64 chosen.
  int64_t wavDataLimit = kWavDataLimit;

 private:
  std::string path_;
  AudioFormat format_ = AudioFormat::kWav16;
  OutputFile file_;
  Sink sink_;
  SNDFILE* sf_ = nullptr;
  double scale_ = 1.0;
  int64_t wavFrameLimit_ = 0;  // most frames a plain WAV takes; 0 for RF64 and FLAC
  // Converted samples not yet handed to libsndfile; the format's own type is used.
  std::vector<short> shorts_;
  std::vector<int> ints_;
  std::vector<float> floats_;
  int32_t batched_ = 0;  // samples in the vector in use

  std::string Flush();
};
