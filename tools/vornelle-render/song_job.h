// One song rendered into one audio file: loaded and checked, synthesised once through a fresh
// machine from the loaded library, its samples kept (sample_store.h) and written at the gain
// chosen, complete on disk but not yet renamed into place, with the summary lines to print.
// A single render and each song of a batch are one of these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio_writer.h"
#include "machine_library.h"
#include "song/song_render.h"

// The program's exit status for a problem with a song, a file or the library.
constexpr int kExitProblem = 1;

struct JobSettings {
  RenderSettings render;  // everything but trackBlocks, which comes from the library
  uint16_t channels;      // bit c - 1 for each MIDI channel c played
  double maxLengthSeconds;
  bool normalise;  // the gain that puts the peak at -1 dBFS, else gainDb
  double gainDb;
  AudioFormat format;
  int64_t wavDataLimit;
  int64_t memoryBudget;  // bytes of samples kept in memory before the scratch file
};

struct JobResult {
  // 0 when the file is complete; the program's status for a problem or a stop otherwise.
  int status = 0;
  std::string problem;             // one line, without the program's name
  std::vector<std::string> lines;  // the summary and its notes, once complete
  double seconds = 0.0;            // the audio's length
};

// Progress of the job's passes: the words of a phase as it begins, and frames as they go.
struct JobProgress {
  std::function<void(const std::string& phase, double lengthSeconds)> phase;
  std::function<void(int32_t frames)> advance;
};

// Renders `input` into `writer` (its output `output`), leaving the file complete on disk for the
// caller to commit. `stop` is polled throughout.
JobResult RenderJob(const MachineLibrary& library, const std::string& libraryPath,
                    const std::string& input, const std::string& output,
                    const JobSettings& settings, AudioWriter& writer, const JobProgress& progress,
                    const volatile int* stop);
