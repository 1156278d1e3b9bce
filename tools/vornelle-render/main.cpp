// vornelle-render: plays a standard MIDI file through the kx vornelle machine library into a
// WAV or FLAC file, and draws the wave its settings make.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio_writer.h"
#include "batch.h"
#include "machine/param_table.h"
#include "machine_library.h"
#include "output_check.h"
#include "output_file.h"
#include "progress.h"
#include "sample_store.h"
#include "song/song.h"
#include "song/song_render.h"
#include "song_job.h"
#include "stop_signal.h"
#include "version.h"
#include "wave_picture.h"

namespace {

constexpr const char* kProgram = "vornelle-render";
constexpr int kExitUsage = 2;

constexpr double kMinGainDb = -60.0;
constexpr double kMaxGainDb = 40.0;
// More songs at once than this gains nothing on any machine the renderer runs on, and each holds
// its own samples (kSampleMemoryBudget).
constexpr int32_t kMaxJobs = 256;

int Fail(const std::string& message, int status = kExitProblem) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return status;
}

std::string Number(double v) {
  char s[32];
  std::snprintf(s, sizeof(s), "%g", v);
  return s;
}

// "1-9,11-16" style lists of MIDI channels 1..16 into a bit mask; false when malformed.
bool ParseChannels(const std::string& text, uint16_t& mask) {
  mask = 0;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t comma = text.find(',', at);
    const std::string item =
        text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    int first = 0;
    int last = 0;
    char extra = 0;
    if (std::sscanf(item.c_str(), "%d-%d%c", &first, &last, &extra) == 2) {
    } else if (std::sscanf(item.c_str(), "%d%c", &first, &extra) == 1) {
      last = first;
    } else {
      return false;
    }
    if (first < 1 || last > kMidiChannels || first > last) return false;
    for (int c = first; c <= last; ++c) mask |= static_cast<uint16_t>(1u << (c - 1));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return mask != 0;
}

// The global options' help from the machine's own parameter table: its range and default.
void DescribeParameters(CLI::Option* const* options, std::string libraryPath) {
  MachineLibrary library;
  if (libraryPath.empty()) libraryPath = DefaultLibraryPath();
  const std::string problem = library.Open(libraryPath);
  for (int32_t i = 0; i < kGlobalParamCount; ++i) {
    if (!problem.empty()) {
      options[i]->description("Starting value (range unknown: " + problem + ")");
      continue;
    }
    const ParameterSpec& p = *library.Info()->params[i];
    options[i]->description(std::string("Starting ") + p.name + ", " + std::to_string(p.minValue) +
                            " to " + std::to_string(p.maxValue) + " (default " +
                            std::to_string(p.defaultValue) + ")");
  }
}

// The global parameters' option names, "--waveform" to "--release", from the machine's own
// parameter table: its names in lower case.
struct GlobalOptionNames {
  std::string names[kGlobalParamCount];
  GlobalOptionNames() {
    for (int32_t i = 0; i < kGlobalParamCount; ++i) {
      for (const char* c = kParamSpecs[i].name; *c != '\0'; ++c) {
        names[i] += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
      }
    }
  }
};

// The wave picture and the sheet, those of the two that are asked for, drawn into their
// temporary files with the machine's texts; `lines` receives what to print once they are
// committed.
std::string DrawWave(OutputFile& picture, OutputFile& sheet, const MachineLibrary& library,
                     const uint8_t* start, int32_t rate, std::vector<std::string>& lines) {
  WaveSettings settings;
  std::string summary;
  std::string problem = DescribeWave(library, start, rate, settings);
  const bool drawPicture = !picture.FinalPath().empty();
  const bool drawSheet = !sheet.FinalPath().empty();
  if (problem.empty() && drawPicture) problem = DrawWavePicture(picture, settings, summary);
  if (problem.empty() && drawSheet) problem = DrawWaveSheet(sheet, settings);
  if (!problem.empty()) return problem;
  const std::string title = WaveTitle(settings);
  if (drawPicture) lines.push_back(picture.FinalPath() + ": " + title + "; " + summary);
  if (drawSheet) {
    lines.push_back(sheet.FinalPath() + ": every Waveform at " + WaveTitle(settings, 1));
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a stop asked for while the song loads is not lost.
  InstallStopHandlers();
  CLI::App app{
      "Plays standard MIDI files through the kx vornelle machine into WAV or FLAC "
      "files, and draws the wave its settings make.",
      kProgram};
  std::vector<std::string> songs;
  std::string output;
  std::string outputDir;
  std::string formatName;
  std::string wavePath;
  std::string sheetPath;
  std::string libraryPath;
  std::string channelList;
  const unsigned cores = std::thread::hardware_concurrency();
  int32_t jobs = cores > 0 ? static_cast<int32_t>(cores) : 1;
  int32_t rate = kDefaultSongRate;
  double bpm = kDefaultSongBpm;
  int32_t tpb = kDefaultTicksPerBeat;
  double gainDb = 0.0;
  double tailSeconds = kDefaultTailSeconds;
  double maxLength = kDefaultMaxLengthSeconds;
  int64_t wavDataLimit = kWavDataLimit;
  int64_t memoryBudget = kSampleMemoryBudget;
  bool verbose = false;
  static const GlobalOptionNames kGlobalNames;
  int32_t globals[kGlobalParamCount];
  bool globalGiven[kGlobalParamCount] = {};
  CLI::Option* globalOptions[kGlobalParamCount];

  app.add_option("songs", songs,
                 "Standard MIDI files (format 0 or 1, also in a RIFF .rmi wrapper) to play, or "
                 "folders of them with --output-dir");
  app.add_option("-o,--output", output, "Audio file to write for one song: .wav or .flac");
  app.add_option("--output-dir", outputDir,
                 "Folder to write each song into, as <name>.wav or <name>.flac by the format");
  app.add_option("-j,--jobs", jobs,
                 "Songs rendered at once with --output-dir (default: the cores)");
  app.add_option("--format", formatName,
                 "wav16, wav24, wavfloat, flac16 or flac24 (default: 16-bit, by the file name)");
  app.add_option("--rate", rate, "Sample rate in Hz, 8000 to 192000")->capture_default_str();
  app.add_option("--bpm", bpm,
                 "Host tempo that sets the tick length, 16 to 500 (the song keeps "
                 "its own tempo)")
      ->capture_default_str();
  app.add_option("--tpb", tpb, "Host ticks per beat, 1 to 32")->capture_default_str();
  CLI::Option* gainOption = app.add_option(
      "--gain", gainDb,
      "Fixed gain in dB, -60 to 40, in place of normalising (0 is the machine's own level)");
  app.add_option("--tail", tailSeconds,
                 "Most seconds to go on after the song's end while notes still sound, 0 to 600")
      ->capture_default_str();
  app.add_option("--max-length", maxLength,
                 "Longest song to render, in seconds (default 14400, four hours)");
  app.add_option("--channels", channelList,
                 "MIDI channels to play, e.g. 1-9,11-16 (default: all but 10, the drums)");
  for (int32_t i = 0; i < kGlobalParamCount; ++i) {
    globalOptions[i] = app.add_option("--" + kGlobalNames.names[i], globals[i],
                                      "Starting value (range and default from the machine)");
  }
  app.add_option("--wave", wavePath,
                 "Draw the table, the played period and its harmonics for Waveform, Strength, "
                 "Lowpass and Shape: .png or .svg");
  app.add_option(
      "--wave-sheet", sheetPath,
      "Draw the played period of every Waveform at Strength, Lowpass and Shape: .png or .svg");
  app.add_option("--library", libraryPath,
                 std::string("Machine library (") + kDefaultLibraryText + ")");
  app.add_flag("-v,--verbose", verbose, "List every track write on standard output (one song)");
  // For tests, which cannot write 4 GiB to see a long WAV become RF64, nor wait for a song long
  // enough to pass the memory budget; not shown in --help.
  app.add_option("--wav-data-limit", wavDataLimit)->group("");
  app.add_option("--memory-budget", memoryBudget)->group("");
  app.set_version_flag("--version", std::string(kProgram) + " " + VORNELLE_VERSION);
  app.footer(
      "Levels: without --gain the song is rendered once and kept (in memory up to 32 MiB per "
      "song, past that in a scratch file beside the output), then written with the gain that "
      "puts its peak at -1 dBFS.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    DescribeParameters(globalOptions, libraryPath);
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return Fail(std::string(e.what()) + " (see --help)", kExitUsage);
  }
  for (int32_t i = 0; i < kGlobalParamCount; ++i) globalGiven[i] = globalOptions[i]->count() > 0;
  const bool normalise = gainOption->count() == 0;
  const bool batch = !outputDir.empty();

  if (songs.empty() && wavePath.empty() && sheetPath.empty()) {
    return Fail("nothing to do: name a MIDI file, --wave FILE or --wave-sheet FILE", kExitUsage);
  }
  if (batch && !output.empty()) {
    return Fail("-o and --output-dir: name one file or one folder to write", kExitUsage);
  }
  if (!batch && songs.size() > 1) {
    return Fail("several songs: name the folder to write them into with --output-dir", kExitUsage);
  }
  if (!songs.empty() && !batch && output.empty())
    return Fail("name the audio file to write with -o FILE", kExitUsage);
  if (songs.empty() && !output.empty()) return Fail("-o needs a MIDI file to play", kExitUsage);
  if (songs.empty() && batch) return Fail("--output-dir needs MIDI files to play", kExitUsage);
  if (batch && verbose) {
    return Fail("-v lists the writes of one song: render it with -o", kExitUsage);
  }
  if (jobs < 1 || jobs > kMaxJobs) {
    return Fail("--jobs " + std::to_string(jobs) + " is outside 1.." + std::to_string(kMaxJobs),
                kExitUsage);
  }
  if (rate < kMinSongRate || rate > kMaxSongRate) {
    return Fail("--rate " + std::to_string(rate) + " is outside 8000..192000", kExitUsage);
  }
  if (!(bpm >= kMinSongBpm && bpm <= kMaxSongBpm))
    return Fail("--bpm " + Number(bpm) + " is outside 16..500", kExitUsage);
  if (tpb < kMinTicksPerBeat || tpb > kMaxTicksPerBeat)
    return Fail("--tpb " + std::to_string(tpb) + " is outside 1..32", kExitUsage);
  if (!(gainDb >= kMinGainDb && gainDb <= kMaxGainDb)) {
    return Fail("--gain " + Number(gainDb) + " is outside -60..40 dB", kExitUsage);
  }
  if (!(tailSeconds >= 0.0 && tailSeconds <= kMaxTailSeconds)) {
    return Fail("--tail " + Number(tailSeconds) + " is outside 0..600 seconds", kExitUsage);
  }
  if (!(maxLength > 0.0 && std::isfinite(maxLength))) {
    return Fail("--max-length " + Number(maxLength) + ": give a number of seconds above 0",
                kExitUsage);
  }
  if (wavDataLimit < 1 || wavDataLimit > kWavDataLimit) {
    return Fail("--wav-data-limit " + std::to_string(wavDataLimit) + " is outside 1.." +
                    std::to_string(kWavDataLimit),
                kExitUsage);
  }
  if (memoryBudget < 1) return Fail("--memory-budget: give a number of bytes above 0", kExitUsage);
  uint16_t channels = kDefaultChannels;
  if (!channelList.empty() && !ParseChannels(channelList, channels)) {
    return Fail("--channels \"" + channelList + "\": give channels 1 to 16, e.g. 1-9,11-16",
                kExitUsage);
  }
  AudioFormat format = AudioFormat::kWav16;
  // A batch's file names are made from the format, which only --format chooses there.
  if (!output.empty() || (batch && !formatName.empty())) {
    const std::string problem = ChooseFormat(output, formatName, format);
    if (!problem.empty()) return Fail(problem, kExitUsage);
  }
  // Every file this run writes, checked against the song and against each other; a batch's
  // against all its songs and outputs.
  const std::string input = songs.empty() || batch ? "" : songs.front();
  std::vector<OutputPath> outputs;
  if (!output.empty()) outputs.push_back({"-o", output, nullptr, nullptr});
  if (!wavePath.empty()) outputs.push_back({"--wave", wavePath, IsPictureName, ".png or .svg"});
  if (!sheetPath.empty())
    outputs.push_back({"--wave-sheet", sheetPath, IsPictureName, ".png or .svg"});
  std::vector<BatchSong> plan;
  {
    std::string problem = CheckOutputs(input, outputs);
    if (problem.empty() && batch) problem = PlanBatch(songs, outputDir, format, outputs, plan);
    if (!problem.empty()) return Fail(problem, kExitUsage);
  }

  MachineLibrary library;
  if (libraryPath.empty()) libraryPath = DefaultLibraryPath();
  std::string problem = library.Open(libraryPath);
  if (!problem.empty()) return Fail(problem);
  const ParameterSpec* const* params = library.Info()->params;
  uint8_t start[kGlobalParamCount];
  for (int32_t i = 0; i < kGlobalParamCount; ++i) {
    const ParameterSpec& p = *params[i];
    if (!globalGiven[i]) globals[i] = p.defaultValue;
    if (globals[i] < p.minValue || globals[i] > p.maxValue) {
      return Fail("--" + kGlobalNames.names[i] + " " + std::to_string(globals[i]) + " is outside " +
                      std::to_string(p.minValue) + ".." + std::to_string(p.maxValue),
                  kExitUsage);
    }
    start[i] = static_cast<uint8_t>(globals[i]);
  }

  // Nothing is renamed into place until every output is complete: a run that fails or is
  // stopped writes nothing. The pictures are quick, and drawn first.
  OutputFile picture;
  OutputFile sheet;
  std::vector<std::string> pictureLines;
  for (auto [file, path] : {std::pair{&picture, &wavePath}, std::pair{&sheet, &sheetPath}}) {
    if (path->empty()) continue;
    problem = file->Create(*path);
    if (!problem.empty()) return Fail(problem);
  }
  if (!wavePath.empty() || !sheetPath.empty()) {
    problem = DrawWave(picture, sheet, library, start, rate, pictureLines);
    if (!problem.empty()) return Fail(problem);
  }
  auto commitPictures = [&]() -> int {
    if (gStopSignal != 0) {
      const std::string& named = wavePath.empty() ? sheetPath : wavePath;
      return Fail(named + ": interrupted; nothing written", StopExitStatus());
    }
    for (OutputFile* file : {&picture, &sheet}) {
      if (file->FinalPath().empty()) continue;
      problem = file->Commit();
      if (!problem.empty()) return Fail(problem);
    }
    for (const std::string& line : pictureLines) std::printf("%s\n", line.c_str());
    return 0;
  };

  JobSettings settings{};
  settings.render.rate = rate;
  settings.render.samplesPerTick = SamplesPerTick(rate, bpm, tpb);
  settings.render.tailSeconds = tailSeconds;
  for (int32_t i = 0; i < kGlobalParamCount; ++i) settings.render.globals[i] = start[i];
  settings.render.writeLog = verbose ? stdout : nullptr;
  settings.channels = channels;
  settings.maxLengthSeconds = maxLength;
  settings.normalise = normalise;
  settings.gainDb = gainDb;
  settings.format = format;
  settings.wavDataLimit = wavDataLimit;
  settings.memoryBudget = memoryBudget;

  if (batch) {
    const int status = RunBatch(library, libraryPath, plan, settings, jobs, stdout, stderr,
                                isatty(STDERR_FILENO) == 1);
    if (status == StopExitStatus() && gStopSignal != 0) return status;
    const int pictures = commitPictures();
    return status != 0 ? status : pictures;
  }
  if (input.empty()) return commitPictures();

  ProgressMeter progress;
  progress.Init(stderr, isatty(STDERR_FILENO) == 1);
  const JobProgress shown{[&](const std::string& phase, double length) {
                            progress.Clear();
                            progress.Phase(phase, length, rate);
                          },
                          [&](int32_t frames) { progress.Advance(frames); }};
  AudioWriter writer;
  const JobResult result =
      RenderJob(library, libraryPath, input, output, settings, writer, shown, &gStopSignal);
  progress.Clear();
  if (result.status != 0) return Fail(result.problem, result.status);
  if (gStopSignal != 0) return Fail(output + ": interrupted; nothing written", StopExitStatus());
  problem = writer.Commit();
  if (!problem.empty()) return Fail(problem);
  const int pictures = commitPictures();
  if (pictures != 0) return pictures;
  for (const std::string& line : result.lines) std::printf("%s\n", line.c_str());
  return 0;
}
