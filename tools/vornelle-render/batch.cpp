// Many songs in one run, several at once, reported in the songs' order.
#include "batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "file_name.h"
#include "output_check.h"
#include "output_file.h"
#include "progress.h"
#include "stop_signal.h"
#include "summary_text.h"

namespace {

namespace fs = std::filesystem;

constexpr double kQuietSeconds = 2.0;   // wall time before the progress line first appears
constexpr double kRedrawSeconds = 0.2;  // wall time between its redraws
constexpr const char* kSongEndings[] = {".mid", ".midi", ".smf", ".rmi"};

// The songs a folder holds, by name; hidden files (our own temporary files among them) left out.
std::string SongsIn(const std::string& folder, std::vector<std::string>& songs) {
  std::error_code ec;
  std::vector<std::string> found;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.' || !IsSongName(name)) continue;
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    found.push_back(it->path().string());
  }
  if (ec) return folder + ": " + ec.message();
  if (found.empty()) return folder + ": no songs in the folder (.mid, .midi, .smf or .rmi files)";
  std::sort(found.begin(), found.end());
  songs.insert(songs.end(), found.begin(), found.end());
  return "";
}

// The song's file name without its last extension and its leading dots, so that no output of a
// batch is hidden: ".mid" and "..mid" become "mid", ".take.mid" "take".
std::string Stem(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  const size_t visible = name.find_first_not_of('.');
  if (visible == std::string::npos) return name;
  const size_t dot = name.rfind('.');
  return dot <= visible ? name.substr(visible) : name.substr(visible, dot - visible);
}

struct Slot {
  JobResult result;
  bool done = false;
};

// What the jobs have done so far, for the time left: the songs whose length is known (their
// render has begun), those lengths, the songs that ended before theirs was known, and the frames
// synthesised by all jobs together.
struct Tally {
  std::atomic<int32_t> started{0};
  std::atomic<int64_t> lengthMicroseconds{0};
  std::atomic<int32_t> endedUnstarted{0};
  std::atomic<int64_t> frames{0};

  // Seconds left at the speed of the run so far, the songs of unknown length taken to be as long
  // as the others; below 0 while there is nothing to judge by.
  double SecondsLeft(int32_t songs, int32_t rate, double elapsed) const {
    constexpr double kMicroseconds = 1e6;
    const int32_t known = started.load();
    const double done = static_cast<double>(frames.load()) / rate;
    if (known == 0 || !(done > 0.0) || !(elapsed > 0.0)) return -1.0;
    const double length = static_cast<double>(lengthMicroseconds.load()) / kMicroseconds;
    const int32_t unknown = songs - known - endedUnstarted.load();
    const double total = length + length / known * (unknown > 0 ? unknown : 0);
    const double left = total > done ? total - done : 0.0;
    return left / (done / elapsed);
  }
};

// One batch under way: the jobs' slots filled by the workers, shown in the plan's order.
struct Batch {
  const MachineLibrary& library;
  const std::string& libraryPath;
  const std::vector<BatchSong>& plan;
  const JobSettings& settings;
  FILE* out;
  FILE* err;
  bool terminal;

  std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
  std::vector<Slot> slots = std::vector<Slot>(plan.size());
  std::mutex mutex{};
  std::condition_variable finished{};
  std::atomic<int32_t> next{0};
  Tally tally{};
  // What the report has shown so far.
  int32_t written = 0;
  int32_t failed = 0;
  double audio = 0.0;  // seconds written
  bool drawn = false;  // the progress line is on the terminal

  int32_t Count() const { return static_cast<int32_t>(plan.size()); }
  double Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  }

  // A worker: songs taken in turn until none is left. Every job has its own machine from the
  // one library loaded. The library keeps one phase scale for the whole process, set from the
  // rate each machine is initialised at: the jobs share it because a run has one --rate for
  // all its songs.
  void Work() {
    for (int32_t i = next++; i < Count(); i = next++) {
      JobResult result = RenderOne(plan[i]);
      std::lock_guard<std::mutex> lock(mutex);
      slots[i].result = std::move(result);
      slots[i].done = true;
      finished.notify_all();
    }
  }

  // One song rendered and renamed into place, or why not.
  JobResult RenderOne(const BatchSong& song) {
    JobResult result;
    // The job's own, and gone with its buffers and any unfinished file once it is done.
    AudioWriter writer;
    bool started = false;
    const JobProgress progress{[&](const std::string&, double lengthSeconds) {
                                 // The first phase is the synthesis; writing the kept samples
                                 // comes after it.
                                 if (started) return;
                                 started = true;
                                 tally.lengthMicroseconds += std::llround(lengthSeconds * 1e6);
                                 ++tally.started;
                               },
                               [&](int32_t frames) { tally.frames += frames; }};
    if (gStopSignal == 0) {
      result = RenderJob(library, libraryPath, song.input, song.output, settings, writer, progress,
                         &gStopSignal);
    }
    if (!started) ++tally.endedUnstarted;
    if (gStopSignal != 0) {
      result = JobResult{};
      result.status = StopExitStatus();
      result.problem = song.output + ": interrupted; nothing written";
    } else if (result.status == 0) {
      const std::string problem = writer.Commit();
      if (!problem.empty()) {
        result.status = kExitProblem;
        result.problem = problem;
      }
    }
    return result;
  }

  void ClearLine() {
    if (drawn) std::fprintf(err, "\r\033[K");
    drawn = false;
  }

  // Each song's lines once it and every song before it are done, and on a terminal the songs
  // done and the time left, until every song is shown.
  void Report() {
    for (int32_t shown = 0; shown < Count();) {
      std::unique_lock<std::mutex> lock(mutex);
      finished.wait_for(lock, std::chrono::duration<double>(kRedrawSeconds));
      int32_t done = 0;
      for (const Slot& slot : slots) done += slot.done;
      for (; shown < Count() && slots[shown].done; ++shown) Show(slots[shown].result);
      const double elapsed = Elapsed();
      if (terminal && shown < Count() && gStopSignal == 0 && elapsed >= kQuietSeconds) {
        const double left = tally.SecondsLeft(Count(), settings.render.rate, elapsed);
        std::fprintf(err, "\r%s\033[K", BatchProgressLine(done, Count(), left).c_str());
        std::fflush(err);
        drawn = true;
      }
    }
  }

  void Show(const JobResult& r) {
    ClearLine();
    if (r.status == 0) {
      for (const std::string& line : r.lines) std::fprintf(out, "%s\n", line.c_str());
      ++written;
      audio += r.seconds;
    } else if (gStopSignal == 0 || r.status != StopExitStatus()) {
      std::fprintf(err, "vornelle-render: %s\n", r.problem.c_str());
      ++failed;
    }
    std::fflush(out);
  }

  // The total line; the program's exit status.
  int Total() {
    ClearLine();
    if (gStopSignal != 0) {
      std::fprintf(err, "vornelle-render: stopped: %s of %s written, the others not\n",
                   ::Count(written).c_str(), Counted(Count(), "song", "songs").c_str());
      return StopExitStatus();
    }
    std::fprintf(out, "%s written (%s of audio), %s failed, in %s\n",
                 Counted(written, "song", "songs").c_str(), DurationText(audio).c_str(),
                 ::Count(failed).c_str(), DurationText(Elapsed()).c_str());
    return failed > 0 ? kExitProblem : 0;
  }
};

}  // namespace

bool IsSongName(const std::string& path) {
  for (const char* ending : kSongEndings) {
    if (HasEnding(path, ending)) return true;
  }
  return false;
}

std::string PlanBatch(const std::vector<std::string>& songs, const std::string& folder,
                      AudioFormat format, const std::vector<OutputPath>& others,
                      std::vector<BatchSong>& plan) {
  std::vector<std::string> inputs;
  for (const std::string& song : songs) {
    std::error_code ec;
    if (fs::is_directory(song, ec)) {
      const std::string problem = SongsIn(song, inputs);
      if (!problem.empty()) return problem;
    } else {
      inputs.push_back(song);
    }
  }
  std::error_code ec;
  if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) {
    return "--output-dir " + folder + ": not a folder";
  }
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  plan.clear();
  for (const std::string& input : inputs) {
    plan.push_back({input, prefix + Stem(input) + FormatEnding(format)});
  }
  // Every name reduced once to what it reaches, so that a corpus of thousands of songs is
  // checked in a moment rather than pair by pair.
  std::unordered_map<std::string, size_t> songAt;
  for (size_t i = 0; i < plan.size(); ++i) {
    const std::string key = FileIdentity(plan[i].input);
    if (!key.empty()) songAt.emplace(key, i);
  }
  std::unordered_map<std::string, size_t> outputAt;
  for (size_t i = 0; i < plan.size(); ++i) {
    const BatchSong& job = plan[i];
    const std::string notAFile = NotAFile(job.output);
    if (!notAFile.empty()) return "cannot write " + job.output + ": it " + notAFile;
    const std::string key = FileIdentity(job.output);
    if (key.empty()) continue;
    const auto song = songAt.find(key);
    if (song != songAt.end()) {
      return job.output + ": it would replace the song " + plan[song->second].input;
    }
    const auto [other, added] = outputAt.emplace(key, i);
    if (!added) {
      return job.output + ": " + plan[other->second].input + " and " + job.input +
             " would both be written to it (rename one)";
    }
  }
  for (const OutputPath& out : others) {
    const std::string key = FileIdentity(out.path);
    if (key.empty()) continue;
    const auto song = songAt.find(key);
    if (song != songAt.end()) {
      return out.path + ": " + out.option + " would replace the song " + plan[song->second].input;
    }
    const auto output = outputAt.find(key);
    if (output != outputAt.end()) {
      return out.path + ": --output-dir and " + out.option + " name the same file";
    }
  }
  return "";
}

int RunBatch(const MachineLibrary& library, const std::string& libraryPath,
             const std::vector<BatchSong>& plan, const JobSettings& settings, int32_t jobs,
             FILE* out, FILE* err, bool terminal) {
  const std::string folder = fs::path(plan.front().output).parent_path().string();
  if (!folder.empty() && mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(err, "vornelle-render: cannot make %s: %s\n", folder.c_str(),
                 std::strerror(errno));
    return kExitProblem;
  }
  Batch batch{library, libraryPath, plan, settings, out, err, terminal};
  std::vector<std::thread> workers;
  const int32_t threads = std::min(jobs, batch.Count());
  for (int32_t t = 0; t < threads; ++t) workers.emplace_back([&batch] { batch.Work(); });
  batch.Report();
  for (std::thread& w : workers) w.join();
  return batch.Total();
}
