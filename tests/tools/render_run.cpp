// The renderer's end-to-end tests' fixture.
#include "render_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "midi_bytes.h"

// Runs a program as a child process and gathers what it left behind. Exec chains the three steps:
// Spawn starts the child with stdout and stderr sent to two files in `scratch`, Wait reaps it and
// turns its end into one number, and Collect reads and deletes the two files. A test that must act
// on a running child calls the steps itself, in that order. One child at a time, since each Spawn
// reuses the same two files and overwrites `spawned`, which TemporaryFiles inspects through /proc.
extern char** environ;

namespace fs = std::filesystem;

namespace {
constexpr int kPpqn = 480;
constexpr uint32_t kHalfSecondTempo = 500000;  // 120 BPM
}  // namespace

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

Audio ReadAudio(const fs::path& p) {
  Audio a;
  SF_INFO info{};
  SNDFILE* sf = sf_open(p.c_str(), SFM_READ, &info);
  if (sf == nullptr) return a;
  a.rate = info.samplerate;
  a.format = info.format;
  // One float per frame, which fits a file of one channel.
  a.samples.resize(static_cast<size_t>(info.frames));
  sf_read_float(sf, a.samples.data(), info.frames);
  sf_close(sf);
  return a;
}

void RenderRun::SetUp() { ASSERT_TRUE(fs::create_directory(dir)); }

Outcome RenderRun::Render(std::vector<std::string> args, bool withLibrary) {
  if (withLibrary) {
    args.push_back("--library");
    args.push_back(VORNELLE_LIBRARY);
  }
  return Exec(VORNELLE_RENDERER, args);
}

Outcome RenderRun::Exec(const std::string& program, const std::vector<std::string>& args) {
  const pid_t pid = Spawn(program, args);
  // The status stays -1 when the program could not be started.
  Outcome r{-1, "", ""};
  if (pid > 0) r.status = Wait(pid, 0.0);
  return Collect(r);
}

pid_t RenderRun::Spawn(const std::string& program, const std::vector<std::string>& args) {
  const fs::path out = scratch / "stdout";
  const fs::path err = scratch / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Files rather than pipes, so a child with much output never blocks on a full pipe while the
  // test waits for it.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // A failed start is stored as 0, which TemporaryFiles takes as no process to look at.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  spawned = pid;
  return pid;
}

int RenderRun::Wait(pid_t pid, double seconds) {
  int status = 0;
  if (seconds > 0.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // With WNOHANG, waitpid gives 0 while the child still runs.
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(pid, SIGKILL);
        // Reaps the killed child, so that no zombie stays behind.
        waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  } else {
    waitpid(pid, &status, 0);
  }
  // SIGHUP is 1 and gives 129; SIGPIPE is 13 and gives 141, as a shell reports them.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Outcome RenderRun::Collect(Outcome r) {
  const fs::path out = scratch / "stdout";
  const fs::path err = scratch / "stderr";
  r.out = Slurp(out);
  r.err = Slurp(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// An unnamed file shows in /proc as "FOLDER/#INODE (deleted)", a removed scratch file as its
// old name with " (deleted)", a named temporary file as its hidden name.
int RenderRun::TemporaryFiles(const fs::path& folder) const {
  std::error_code ec;
  // The links in /proc hold resolved paths, so a folder reached through a symbolic link must be
  // resolved before the comparison.
  const fs::path where = fs::canonical(folder, ec);
  if (ec || spawned <= 0) return 0;
  int seen = 0;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(spawned) + "/fd", ec)) {
    const fs::path target = fs::read_symlink(entry.path(), ec);
    // A descriptor closed since the folder was listed fails to read and is passed over.
    if (ec || target.parent_path() != where) continue;
    const std::string name = target.filename().string();
    seen += name.starts_with(".vornelle-") || name.starts_with("#");
  }
  return seen;
}

bool RenderRun::TemporaryFileAppears(const fs::path& folder, int count) const {
  for (int i = 0; i < 500; ++i) {
    if (TemporaryFiles(folder) >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string RenderRun::Write(const char* name, const std::vector<uint8_t>& bytes) {
  WriteBytes(Path(name), bytes);
  return Path(name);
}

std::string RenderRun::LongSong() {
  // 43,200 s at 960 pulses a second is 41,472,000, within a MIDI delta's limit of 268,435,455.
  constexpr uint32_t kTwelveHours = 12 * 3600 * 2 * kPpqn;  // pulses at 120 BPM
  TrackBytes t;
  t.Tempo(0, kHalfSecondTempo);
  for (int key = 40; key < 56; ++key) t.NoteOn(0, 0, key, 100);
  // The first note off carries the whole wait and the other 15 follow at delta 0, so all the notes
  // end together.
  t.NoteOff(kTwelveHours, 0, 40);
  for (int key = 41; key < 56; ++key) t.NoteOff(0, 0, key);
  return Write("long.mid", MidiFile(0, kPpqn, {t.End()}));
}

std::vector<std::string> RenderRun::ListingOf(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    names.push_back(e.path().filename().string());
  }
  // Directory order is unspecified; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}
