// vornelle-render: plays a standard MIDI file through the kx vornelle machine library into a
// WAV or FLAC file, and draws the wave its settings make.
#include <unistd.h>

#include <CLI/CLI.hpp>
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
#include "number_text.h"
#include "output_check.h"
#include "output_file.h"
#include "progress.h"
#include "sample_store.h"
#include "song/channel_list.h"
#include "song/song.h"
#include "song/song_render.h"
#include "song_job.h"
#include "stop_signal.h"
#include "version.h"
#include "wave_picture.h"

namespace {

// Turns a command line into one run: options are parsed and checked first, then every output name,
// then the machine library is loaded and its parameter ranges applied. Pictures are drawn into
// temporary files before any song is rendered. One song goes through RenderJob here, several
// through RunBatch, both fed by the same JobSettings. Audio is renamed into place before the
// pictures, and `gStopSignal` is looked at before those renames. Failures leave through Fail,
// whose return value becomes the exit status.
constexpr const char* kProgram = "vornelle-render";
// The status for a command line that is refused; a run that fails later, such as on a library that
// does not load, ends with kExitProblem instead.
constexpr int kExitUsage = 2;

constexpr double kMinGainDb = -60.0;
constexpr double kMaxGainDb = 40.0;
constexpr double kMinTailSeconds = 0.0;
// More songs at once than this gains nothing on any machine the renderer runs on, and each holds
// its own samples (kSampleMemoryBudget).
constexpr int32_t kMaxJobs = 256;

// Hands the status back so that a caller can print and leave in one statement, `return Fail(...)`.
int Fail(const std::string& message, int status = kExitProblem) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return status;
}

std::string Number(double v) { return ExactNumber(v); }
std::string Number(int64_t v) { return std::to_string(v); }
std::string Number(int32_t v) { return std::to_string(v); }

// "LOW..HIGH" of a range, as the messages write it.
template <typename T>
std::string Span(T low, T high, const char* between = "..") {
  return Number(low) + between + Number(high);
}

// "" when `value` lies in low..high, else the message that says it does not.
template <typename T>
std::string Outside(const char* option, T value, T low, T high, const char* unit = "") {
  if (value >= low && value <= high) return "";  // false for NaN
  return std::string(option) + " " + Number(value) + " is outside " + Span(low, high) + unit;
}

// Everything the command line says, as given.
struct Options {
  std::vector<std::string> songs;
  std::string output;
  std::string outputDir;
  std::string formatName;
  std::string wavePath;
  std::string sheetPath;
  std::string libraryPath;
  std::string channelList;
  int32_t jobs = 1;
  int32_t rate = kDefaultSongRate;
  double bpm = kDefaultSongBpm;
  int32_t tpb = kDefaultTicksPerBeat;
  double gainDb = 0.0;
  double tailSeconds = kDefaultTailSeconds;
  double maxLength = kDefaultMaxLengthSeconds;
  int64_t wavDataLimit = kWavDataLimit;
  int64_t memoryBudget = kSampleMemoryBudget;
  bool verbose = false;
  int32_t globals[kGlobalParamCount] = {};
  // Which of them were given, once parsed.
  bool gainGiven = false;
  bool channelsGiven = false;
  bool globalGiven[kGlobalParamCount] = {};

  bool Batch() const { return !outputDir.empty(); }
};

// The options whose presence counts, not only their value.
struct OptionHandles {
  CLI::Option* gain;
  CLI::Option* channels;
  CLI::Option* globals[kGlobalParamCount];
};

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
    options[i]->description(std::string("Starting ") + p.name + ", " +
                            Span<int64_t>(p.minValue, p.maxValue, " to ") + " (default " +
                            std::to_string(p.defaultValue) + ")");
  }
}

OptionHandles AddOptions(CLI::App& app, Options& o) {
  OptionHandles h{};
  app.add_option("songs", o.songs,
                 "Standard MIDI files (format 0 or 1, also in a RIFF .rmi wrapper) to play, or "
                 "folders of them with --output-dir");
  app.add_option("-o,--output", o.output, "Audio file to write for one song: .wav or .flac");
  app.add_option("--output-dir", o.outputDir,
                 "Folder to write each song into, as <name>.wav or <name>.flac by the format");
  app.add_option("-j,--jobs", o.jobs,
                 "Songs rendered at once with --output-dir, " + Span(1, kMaxJobs, " to ") +
                     " (default: the cores)");
  app.add_option("--format", o.formatName,
                 "wav16, wav24, wavfloat, flac16 or flac24 (default: 16-bit, by the file name)");
  app.add_option("--rate", o.rate, "Sample rate in Hz, " + Span(kMinSongRate, kMaxSongRate, " to "))
      ->capture_default_str();
  app.add_option("--bpm", o.bpm,
                 "Host tempo that sets the tick length, " + Span(kMinSongBpm, kMaxSongBpm, " to ") +
                     " (the song keeps its own tempo)")
      ->capture_default_str();
  app.add_option("--tpb", o.tpb,
                 "Host ticks per beat, " + Span(kMinTicksPerBeat, kMaxTicksPerBeat, " to "))
      ->capture_default_str();
  h.gain = app.add_option("--gain", o.gainDb,
                          "Fixed gain in dB, " + Span(kMinGainDb, kMaxGainDb, " to ") +
                              ", in place of normalising (0 is the machine's own level)");
  app.add_option("--tail", o.tailSeconds,
                 "Most seconds to go on after the song's end while notes still sound, " +
                     Span(kMinTailSeconds, kMaxTailSeconds, " to "))
      ->capture_default_str();
  app.add_option(
      "--max-length", o.maxLength,
      "Longest song to render, in seconds (default " + Number(o.maxLength) + ", four hours)");
  h.channels =
      app.add_option("--channels", o.channelList,
                     "MIDI channels to play, e.g. 1-9,11-16 (default: all but 10, the drums)");
  for (int32_t i = 0; i < kGlobalParamCount; ++i) {
    h.globals[i] = app.add_option(std::string("--") + ParamSymbol(i).text, o.globals[i],
                                  "Starting value (range and default from the machine)");
  }
  app.add_option("--wave", o.wavePath,
                 "Draw the table, the played period and its harmonics for Waveform, Strength, "
                 "Lowpass and Shape: .png or .svg");
  app.add_option(
      "--wave-sheet", o.sheetPath,
      "Draw the played period of every Waveform at Strength, Lowpass and Shape: .png or .svg");
  app.add_option("--library", o.libraryPath,
                 std::string("Machine library (") + kDefaultLibraryText + ")");
  app.add_flag("-v,--verbose", o.verbose, "List every track write on standard output (one song)");
  // For tests, which cannot write 4 GiB to see a long WAV become RF64, nor wait for a song long
  // enough to pass the memory budget; not shown in --help.
  app.add_option("--wav-data-limit", o.wavDataLimit)->group("");
  app.add_option("--memory-budget", o.memoryBudget)->group("");
  app.set_version_flag("--version", std::string(kProgram) + " " + VORNELLE_VERSION);
  app.footer("Levels: without --gain the song is rendered once and kept (in memory up to " +
             Number(kSampleMemoryBudget >> 20) +
             " MiB per song, past that in a scratch file beside the output), then written with "
             "the gain that puts its peak at -1 dBFS.");
  return h;
}

// "" or why the songs and outputs named do not make a task.
std::string CheckTask(const Options& o) {
  const bool batch = o.Batch();
  if (o.songs.empty() && o.wavePath.empty() && o.sheetPath.empty()) {
    return "nothing to do: name a MIDI file, --wave FILE or --wave-sheet FILE";
  }
  if (batch && !o.output.empty())
    return "-o and --output-dir: name one file or one folder to write";
  if (!batch && o.songs.size() > 1) {
    return "several songs: name the folder to write them into with --output-dir";
  }
  if (!o.songs.empty() && !batch && o.output.empty())
    return "name the audio file to write with -o FILE";
  if (o.songs.empty() && !o.output.empty()) return "-o needs a MIDI file to play";
  if (o.songs.empty() && batch) return "--output-dir needs MIDI files to play";
  if (batch && o.verbose) return "-v lists the writes of one song: render it with -o";
  return "";
}

// "" or the first number outside its range.
std::string CheckNumbers(const Options& o) {
  for (const std::string& problem : {
           Outside("--jobs", o.jobs, 1, kMaxJobs),
           Outside("--rate", o.rate, kMinSongRate, kMaxSongRate),
           Outside("--bpm", o.bpm, kMinSongBpm, kMaxSongBpm),
           Outside("--tpb", o.tpb, kMinTicksPerBeat, kMaxTicksPerBeat),
           Outside("--gain", o.gainDb, kMinGainDb, kMaxGainDb, " dB"),
           Outside("--tail", o.tailSeconds, kMinTailSeconds, kMaxTailSeconds, " seconds"),
           Outside<int64_t>("--wav-data-limit", o.wavDataLimit, 1, kWavDataLimit),
       }) {
    if (!problem.empty()) return problem;
  }
  if (!(o.maxLength > 0.0 && std::isfinite(o.maxLength))) {
    return "--max-length " + Number(o.maxLength) + ": give a number of seconds above 0";
  }
  if (o.memoryBudget < 1) return "--memory-budget: give a number of bytes above 0";
  return "";
}

// Every file this run writes, checked against the song and against each other; a batch's
// against all its songs and outputs, into `plan`. "" or the problem.
std::string CheckOutputs(const Options& o, AudioFormat format, std::vector<BatchSong>& plan) {
  const std::string input = o.songs.empty() || o.Batch() ? "" : o.songs.front();
  std::vector<OutputPath> outputs;
  if (!o.output.empty()) outputs.push_back({"-o", o.output, nullptr, nullptr});
  if (!o.wavePath.empty()) outputs.push_back({"--wave", o.wavePath, IsPictureName, ".png or .svg"});
  if (!o.sheetPath.empty())
    outputs.push_back({"--wave-sheet", o.sheetPath, IsPictureName, ".png or .svg"});
  std::string problem = CheckOutputs(input, outputs);
  if (problem.empty() && o.Batch())
    problem = PlanBatch(o.songs, o.outputDir, format, outputs, plan);
  return problem;
}

// The starting values of the global parameters: those given, held against the library's own
// ranges, and its defaults for the rest. "" or the value outside its range.
std::string StartValues(const Options& o, const ParameterSpec* const* params,
                        uint8_t (&start)[kGlobalParamCount]) {
  for (int32_t i = 0; i < kGlobalParamCount; ++i) {
    const ParameterSpec& p = *params[i];
    const int32_t value = o.globalGiven[i] ? o.globals[i] : p.defaultValue;
    const std::string option = std::string("--") + ParamSymbol(i).text;
    std::string problem = Outside<int64_t>(option.c_str(), value, p.minValue, p.maxValue);
    if (!problem.empty()) return problem;
    start[i] = static_cast<uint8_t>(value);
  }
  return "";
}

JobSettings Settings(const Options& o, const uint8_t (&start)[kGlobalParamCount], uint16_t channels,
                     AudioFormat format) {
  JobSettings settings{};
  settings.render.rate = o.rate;
  settings.render.samplesPerTick = SamplesPerTick(o.rate, o.bpm, o.tpb);
  settings.render.tailSeconds = o.tailSeconds;
  for (int32_t i = 0; i < kGlobalParamCount; ++i) settings.render.globals[i] = start[i];
  settings.render.writeLog = o.verbose ? stdout : nullptr;
  settings.channels = channels;
  settings.maxLengthSeconds = o.maxLength;
  settings.normalise = !o.gainGiven;
  settings.gainDb = o.gainDb;
  settings.format = format;
  settings.wavDataLimit = o.wavDataLimit;
  settings.memoryBudget = o.memoryBudget;
  return settings;
}

// The wave picture and the sheet, those of the two that are asked for: drawn with the
// machine's texts into their files, which are committed together with the audio, and the lines
// to print once they are.
struct Pictures {
  OutputFile picture;
  OutputFile sheet;
  std::vector<std::string> lines;

  std::string Draw(const Options& o, const MachineLibrary& library,
                   const uint8_t (&start)[kGlobalParamCount]) {
    for (auto [file, path] : {std::pair{&picture, &o.wavePath}, std::pair{&sheet, &o.sheetPath}}) {
      if (path->empty()) continue;
      const std::string problem = file->Create(*path);
      if (!problem.empty()) return problem;
    }
    const bool drawPicture = !picture.FinalPath().empty();
    const bool drawSheet = !sheet.FinalPath().empty();
    if (!drawPicture && !drawSheet) return "";
    WaveSettings settings;
    std::string summary;
    std::string problem = DescribeWave(library, start, o.rate, settings);
    if (problem.empty() && drawPicture) problem = DrawWavePicture(picture, settings, summary);
    if (problem.empty() && drawSheet) problem = DrawWaveSheet(sheet, settings);
    if (!problem.empty()) return problem;
    if (drawPicture)
      lines.push_back(picture.FinalPath() + ": " + WaveTitle(settings) + "; " + summary);
    if (drawSheet) {
      lines.push_back(sheet.FinalPath() + ": every Waveform at " + WaveTitle(settings, 1));
    }
    return "";
  }

  // Renamed into place and their lines printed, unless a stop came: the exit status.
  int Commit(const Options& o) {
    if (gStopSignal != 0) {
      const std::string& named = o.wavePath.empty() ? o.sheetPath : o.wavePath;
      return Fail(named + ": interrupted; nothing written", StopExitStatus());
    }
    for (OutputFile* file : {&picture, &sheet}) {
      if (file->FinalPath().empty()) continue;
      const std::string problem = file->Commit();
      if (!problem.empty()) return Fail(problem);
    }
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    return 0;
  }
};

// The one song of a run without --output-dir, with its progress on the terminal: the exit
// status, the audio and the pictures committed together.
int RenderOne(const Options& o, const MachineLibrary& library, const JobSettings& settings,
              Pictures& pictures) {
  ProgressMeter progress;
  progress.Init(stderr, isatty(STDERR_FILENO) == 1);
  const JobProgress shown{[&](const std::string& phase, double length) {
                            progress.Clear();
                            progress.Phase(phase, length, o.rate);
                          },
                          [&](int32_t frames) { progress.Advance(frames); }};
  AudioWriter writer;
  const JobResult result = RenderJob(library, o.libraryPath, o.songs.front(), o.output, settings,
                                     writer, shown, &gStopSignal);
  progress.Clear();
  if (result.status != 0) return Fail(result.problem, result.status);
  if (gStopSignal != 0) return Fail(o.output + ": interrupted; nothing written", StopExitStatus());
  const std::string problem = writer.Commit();
  if (!problem.empty()) return Fail(problem);
  const int status = pictures.Commit(o);
  if (status != 0) return status;
  for (const std::string& line : result.lines) std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a stop asked for while the song loads is not lost.
  InstallStopHandlers();
  CLI::App app{
      "Plays standard MIDI files through the kx vornelle machine into WAV or FLAC "
      "files, and draws the wave its settings make.",
      kProgram};
  Options o;
  const unsigned cores = std::thread::hardware_concurrency();
  o.jobs = cores > 0 ? static_cast<int32_t>(cores) : 1;
  const OptionHandles given = AddOptions(app, o);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    DescribeParameters(given.globals, o.libraryPath);
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return Fail(std::string(e.what()) + " (see --help)", kExitUsage);
  }
  o.gainGiven = given.gain->count() > 0;
  o.channelsGiven = given.channels->count() > 0;
  for (int32_t i = 0; i < kGlobalParamCount; ++i) o.globalGiven[i] = given.globals[i]->count() > 0;

  std::string problem = CheckTask(o);
  if (problem.empty()) problem = CheckNumbers(o);
  if (!problem.empty()) return Fail(problem, kExitUsage);
  uint16_t channels = kDefaultChannels;
  if (o.channelsGiven && !ParseChannelList(o.channelList.c_str(), channels)) {
    return Fail("--channels \"" + o.channelList + "\": give channels " +
                    Span(1, kMidiChannels, " to ") + ", e.g. 1-9,11-16",
                kExitUsage);
  }
  AudioFormat format = AudioFormat::kWav16;
  // A batch's file names are made from the format, which only --format chooses there.
  if (!o.output.empty() || (o.Batch() && !o.formatName.empty())) {
    problem = ChooseFormat(o.output, o.formatName, format);
    if (!problem.empty()) return Fail(problem, kExitUsage);
  }
  std::vector<BatchSong> plan;
  problem = CheckOutputs(o, format, plan);
  if (!problem.empty()) return Fail(problem, kExitUsage);

  MachineLibrary library;
  if (o.libraryPath.empty()) o.libraryPath = DefaultLibraryPath();
  problem = library.Open(o.libraryPath);
  if (!problem.empty()) return Fail(problem);
  uint8_t start[kGlobalParamCount];
  problem = StartValues(o, library.Info()->params, start);
  if (!problem.empty()) return Fail(problem, kExitUsage);

  // Nothing is renamed into place until every output is complete: a run that fails or is
  // stopped writes nothing. The pictures are quick, and drawn first.
  Pictures pictures;
  problem = pictures.Draw(o, library, start);
  if (!problem.empty()) return Fail(problem);
  const JobSettings settings = Settings(o, start, channels, format);
  if (o.Batch()) {
    const int status = RunBatch(library, o.libraryPath, plan, settings, o.jobs, stdout, stderr,
                                isatty(STDERR_FILENO) == 1);
    if (status == StopExitStatus() && gStopSignal != 0) return status;
    const int committed = pictures.Commit(o);
    return status != 0 ? status : committed;
  }
  if (o.songs.empty()) return pictures.Commit(o);
  return RenderOne(o, library, settings, pictures);
}
