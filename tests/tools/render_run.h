// The renderer's end-to-end tests' fixture: runs the built vornelle-render with the built machine
// library in a private folder, as a user runs it, and reads back what it wrote.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

struct Audio {
  std::vector<float> samples;
  int rate = 0;
  int format = 0;
};

std::string Slurp(const std::filesystem::path& p);
// The samples of any file libsndfile reads (empty when it cannot).
Audio ReadAudio(const std::filesystem::path& p);

class RenderRun : public ::testing::Test {
 protected:
  void SetUp() override;

  // The renderer with `args` (and --library, unless `withLibrary` is false), to its end.
  Outcome Render(std::vector<std::string> args, bool withLibrary = true);
  Outcome Exec(const std::string& program, const std::vector<std::string>& args);
  // Starts the program with its output into files of the test's own, outside `dir`.
  pid_t Spawn(const std::string& program, const std::vector<std::string>& args);
  // The exit status (128 + the signal for a program a signal ended); with a time limit above 0,
  // a program still running then is killed and reported as -1.
  static int Wait(pid_t pid, double seconds);
  // The output of a program Spawn started, once it has ended.
  Outcome Collect(Outcome r);
  // Waits (up to 5 s) for the program Spawn started last to hold `count` files in `folder`
  // that are not yet there by name: its outputs in the making and their scratch files.
  bool TemporaryFileAppears(const std::filesystem::path& folder, int count = 1) const;
  // How many such files it holds now.
  int TemporaryFiles(const std::filesystem::path& folder) const;

  std::string Path(const char* name) const { return (dir / name).string(); }
  std::string Write(const char* name, const std::vector<uint8_t>& bytes);
  // "long.mid": 16 notes held for twelve hours, a render of a minute or more on any machine,
  // for tests that stop one while it runs.
  std::string LongSong();
  // Every file name in the directory, hidden ones (temporary files) included, sorted.
  std::vector<std::string> Listing() const { return ListingOf(dir); }
  static std::vector<std::string> ListingOf(const std::filesystem::path& folder);

  pid_t spawned = 0;  // the program Spawn started last
  ScratchDir scratch;
  // What the renderer may write to; its own output goes beside it.
  const std::filesystem::path dir = scratch / "work";
};
