// Many songs in one run: each rendered into a folder under its own name, several at once over
// the machine's cores, one summary line per song in the songs' order, then a total. A song that
// fails is named with its reason and does not stop the others; a stop signal stops them all.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio_writer.h"
#include "machine_library.h"
#include "output_check.h"
#include "song_job.h"

struct BatchSong {
  std::string input;   // as the user named it, or found in a folder the user named
  std::string output;  // the folder, the song's name without its extension, the format's
};

// Whether a file name is a song's: .mid, .midi, .smf or .rmi, in any case.
bool IsSongName(const std::string& path);

// The songs named, a folder standing for the songs in it (in name order, not its subfolders),
// each with its output in `folder`; then the outputs checked as -o's is (no device, FIFO or
// directory at the name) and against each other and every song: no output replaces a song,
// and two songs of one name are refused. `others` (the pictures, already checked against each
// other) must be neither a song nor a song's output. Returns "" or a one-line problem.
std::string PlanBatch(const std::vector<std::string>& songs, const std::string& folder,
                      AudioFormat format, const std::vector<OutputPath>& others,
                      std::vector<BatchSong>& plan);

// Renders the plan with up to `jobs` songs at once and prints each song's lines (to `out`, a
// problem to `err`) in the plan's order, then the total; on a terminal `err` also shows the
// songs done and the time left. Returns the program's exit status: 0, kExitProblem when a song
// failed, or the stop signal's.
int RunBatch(const MachineLibrary& library, const std::string& libraryPath,
             const std::vector<BatchSong>& plan, const JobSettings& settings, int32_t jobs,
             FILE* out, FILE* err, bool terminal);
