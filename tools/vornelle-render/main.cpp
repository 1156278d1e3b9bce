// vornelle-render: plays a standard MIDI file through the kx vornelle machine library into a
// WAV or FLAC file, and draws the wave its settings make.
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>

#include "audio_writer.h"
#include "machine_library.h"
#include "song/song.h"
#include "song/song_render.h"
#include "wave_picture.h"

namespace {

constexpr const char* kProgram = "vornelle-render";
constexpr int kExitProblem = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

constexpr int32_t kMinRate = 8000;
constexpr int32_t kMaxRate = 192000;
constexpr double kMinBpm = 16.0;
constexpr double kMaxBpm = 500.0;
constexpr int32_t kMinTpb = 1;
constexpr int32_t kMaxTpb = 32;
constexpr double kMinGainDb = -60.0;
constexpr double kMaxGainDb = 40.0;
constexpr double kMaxTailSeconds = 600.0;
constexpr int32_t kChannels = 16;

volatile int interrupted = 0;
void OnSignal(int) { interrupted = 1; }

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
    const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    int first = 0;
    int last = 0;
    char extra = 0;
    if (std::sscanf(item.c_str(), "%d-%d%c", &first, &last, &extra) == 2) {
    } else if (std::sscanf(item.c_str(), "%d%c", &first, &extra) == 1) {
      last = first;
    } else {
      return false;
    }
    if (first < 1 || last > kChannels || first > last) return false;
    for (int c = first; c <= last; ++c) mask |= static_cast<uint16_t>(1u << (c - 1));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return mask != 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string Decibels(double peak) {
  if (peak <= 0.0) return "-inf dBFS";
  char s[32];
  std::snprintf(s, sizeof(s), "%.1f dBFS", 20.0 * std::log10(peak));
  return s;
}

// The wave picture and the sheet, those of the two that are asked for, with the machine's texts.
int DrawWave(const std::string& path, const std::string& sheetPath, const MachineLibrary& library,
             const uint8_t* start, int32_t rate) {
  WaveSettings settings;
  std::string summary;
  std::string problem = DescribeWave(library, start, rate, settings);
  if (problem.empty() && !path.empty()) problem = DrawWavePicture(path, settings, summary);
  if (problem.empty() && !sheetPath.empty()) problem = DrawWaveSheet(sheetPath, settings);
  if (!problem.empty()) return Fail(problem);
  const std::string title = WaveTitle(settings);
  if (!path.empty()) std::printf("%s: %s; %s\n", path.c_str(), title.c_str(), summary.c_str());
  if (!sheetPath.empty()) {
    std::printf("%s: every Waveform at %s\n", sheetPath.c_str(), WaveTitle(settings, 1).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Plays a standard MIDI file through the kx vornelle machine into a WAV or FLAC "
               "file, and draws the wave its settings make.",
               kProgram};
  std::string input;
  std::string output;
  std::string formatName;
  std::string wavePath;
  std::string sheetPath;
  std::string libraryPath;
  std::string channelList;
  int32_t rate = 44100;
  double bpm = 125.0;
  int32_t tpb = 4;
  double gainDb = 0.0;
  double tailSeconds = 10.0;
  bool verbose = false;
  static const char* const kGlobalNames[kPlayerGlobals] = {"waveform", "strength", "lowpass",
                                                           "shape",    "decay",    "release"};
  int32_t globals[kPlayerGlobals];
  bool globalGiven[kPlayerGlobals] = {};
  CLI::Option* globalOptions[kPlayerGlobals];

  app.add_option("song", input, "Standard MIDI file (format 0 or 1) to play");
  app.add_option("-o,--output", output, "Audio file to write: .wav or .flac");
  app.add_option("--format", formatName,
                 "wav16, wav24, wavfloat, flac16 or flac24 (default: 16-bit, by the file name)");
  app.add_option("--rate", rate, "Sample rate in Hz, 8000 to 192000")->capture_default_str();
  app.add_option("--bpm", bpm, "Host tempo that sets the tick length, 16 to 500 (the song keeps "
                               "its own tempo)")->capture_default_str();
  app.add_option("--tpb", tpb, "Host ticks per beat, 1 to 32")->capture_default_str();
  app.add_option("--gain", gainDb, "Gain in dB, -60 to 40")->capture_default_str();
  app.add_option("--tail", tailSeconds,
                 "Most seconds to go on after the song's end while notes still sound, 0 to 600")
      ->capture_default_str();
  app.add_option("--channels", channelList,
                 "MIDI channels to play, e.g. 1-9,11-16 (default: all but 10, the drums)");
  for (int32_t i = 0; i < kPlayerGlobals; ++i) {
    globalOptions[i] = app.add_option(std::string("--") + kGlobalNames[i], globals[i],
                                      "Starting value (range and default from the machine)");
  }
  app.add_option("--wave", wavePath,
                 "Draw the table, the played period and its harmonics for Waveform, Strength, "
                 "Lowpass and Shape: .png or .svg");
  app.add_option("--wave-sheet", sheetPath,
                 "Draw the played period of every Waveform at Strength, Lowpass and Shape: .png or .svg");
  app.add_option("--library", libraryPath, "Machine library (default: beside this program)");
  app.add_flag("-v,--verbose", verbose, "List every track write on standard output");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return Fail(std::string(e.what()) + " (see --help)", kExitUsage);
  }
  for (int32_t i = 0; i < kPlayerGlobals; ++i) globalGiven[i] = globalOptions[i]->count() > 0;

  if (input.empty() && wavePath.empty() && sheetPath.empty()) {
    return Fail("nothing to do: name a MIDI file, --wave FILE or --wave-sheet FILE", kExitUsage);
  }
  if (!input.empty() && output.empty()) return Fail("name the audio file to write with -o FILE", kExitUsage);
  if (input.empty() && !output.empty()) return Fail("-o needs a MIDI file to play", kExitUsage);
  if (rate < kMinRate || rate > kMaxRate) {
    return Fail("--rate " + std::to_string(rate) + " is outside 8000..192000", kExitUsage);
  }
  if (!(bpm >= kMinBpm && bpm <= kMaxBpm)) return Fail("--bpm " + Number(bpm) + " is outside 16..500", kExitUsage);
  if (tpb < kMinTpb || tpb > kMaxTpb) return Fail("--tpb " + std::to_string(tpb) + " is outside 1..32", kExitUsage);
  if (!(gainDb >= kMinGainDb && gainDb <= kMaxGainDb)) {
    return Fail("--gain " + Number(gainDb) + " is outside -60..40 dB", kExitUsage);
  }
  if (!(tailSeconds >= 0.0 && tailSeconds <= kMaxTailSeconds)) {
    return Fail("--tail " + Number(tailSeconds) + " is outside 0..600 seconds", kExitUsage);
  }
  uint16_t channels = kDefaultChannels;
  if (!channelList.empty() && !ParseChannels(channelList, channels)) {
    return Fail("--channels \"" + channelList + "\": give channels 1 to 16, e.g. 1-9,11-16", kExitUsage);
  }
  AudioFormat format = AudioFormat::kWav16;
  if (!output.empty()) {
    if (!formatName.empty() ? !ParseAudioFormat(formatName, format) : !FormatForPath(output, format)) {
      return Fail(formatName.empty()
                      ? output + ": name a .wav or .flac file, or choose --format"
                      : "--format " + formatName + ": choose wav16, wav24, wavfloat, flac16 or flac24",
                  kExitUsage);
    }
    if (SameFile(input, output)) return Fail(output + ": the output would replace the song itself", kExitUsage);
  }
  if (!wavePath.empty() && !IsPictureName(wavePath)) {
    return Fail(wavePath + ": the wave picture must be a .png or .svg file", kExitUsage);
  }
  if (!sheetPath.empty() && !IsPictureName(sheetPath)) {
    return Fail(sheetPath + ": the wave sheet must be a .png or .svg file", kExitUsage);
  }
  if (!sheetPath.empty() && (sheetPath == wavePath || SameFile(sheetPath, wavePath))) {
    return Fail(sheetPath + ": the wave picture and the sheet would be the same file", kExitUsage);
  }

  MachineLibrary library;
  if (libraryPath.empty()) libraryPath = DefaultLibraryPath();
  std::string problem = library.Open(libraryPath);
  if (!problem.empty()) return Fail(problem);
  const ParameterSpec* const* params = library.Info()->params;
  uint8_t start[kPlayerGlobals];
  for (int32_t i = 0; i < kPlayerGlobals; ++i) {
    const ParameterSpec& p = *params[i];
    if (!globalGiven[i]) globals[i] = p.defaultValue;
    if (globals[i] < p.minValue || globals[i] > p.maxValue) {
      return Fail(std::string("--") + kGlobalNames[i] + " " + std::to_string(globals[i]) +
                      " is outside " + std::to_string(p.minValue) + ".." + std::to_string(p.maxValue),
                  kExitUsage);
    }
    start[i] = static_cast<uint8_t>(globals[i]);
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  if (!input.empty()) {
    SongLoad load = LoadSong(input, channels, &interrupted);
    if (!load.problem.empty()) return Fail(input + ": " + load.problem);
    const Song& song = load.song;

    RenderSettings settings{};
    settings.rate = rate;
    settings.samplesPerTick = SamplesPerTick(rate, bpm, tpb);
    settings.tailSeconds = tailSeconds;
    for (int32_t i = 0; i < kPlayerGlobals; ++i) settings.globals[i] = start[i];
    settings.writeLog = verbose ? stdout : nullptr;
    settings.trackBlocks = library.Info()->maxTracks;

    PlayerStats planned{};
    int32_t tracks = TracksNeeded(song, settings, params, planned, &interrupted);
    if (tracks == 0) return Fail(input + ": interrupted", kExitInterrupted);
    if (tracks > library.Info()->maxTracks) tracks = library.Info()->maxTracks;
    if (planned.played == 0) {
      return Fail(input + ": empty song: all " + std::to_string(planned.skipped) +
                  " notes lie outside the machine's range C-0..B-9");
    }

    AudioWriter writer;
    problem = writer.Open(output, format, rate, gainDb);
    if (!problem.empty()) return Fail(problem);
    // The picture is quick: drawn once both files are known to be writable, before the render.
    if ((!wavePath.empty() || !sheetPath.empty()) &&
        DrawWave(wavePath, sheetPath, library, start, rate) != 0) {
      return kExitProblem;
    }
    MachineBase* machine = library.Create();
    if (machine == nullptr) return Fail(libraryPath + ": the machine could not be created (out of memory)");

    const auto began = std::chrono::steady_clock::now();
    const RenderOutcome outcome = RenderSong(
        song, settings, params, tracks, machine,
        [&writer](const float* s, int32_t n) { return writer.Write(s, n); }, &interrupted);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    machine->Destroy(kDestroyFree);
    if (!outcome.problem.empty()) {
      return Fail(outcome.problem == "interrupted" ? output + ": interrupted; nothing written"
                                                   : outcome.problem,
                  outcome.problem == "interrupted" ? kExitInterrupted : kExitProblem);
    }
    problem = writer.Finish();
    if (!problem.empty()) return Fail(problem);

    const double seconds = static_cast<double>(outcome.frames) / rate;
    std::string kept;
    if (format == AudioFormat::kWavFloat && writer.overFullScale > 0) {
      kept = " (" + std::to_string(writer.overFullScale) + " above full scale, kept in float)";
    }
    std::printf(
        "%s: %.2f s, %d Hz %s, %d track%s; notes: %lld played, %lld skipped, %lld stolen; "
        "peak %s, %lld clipped%s; %.0fx real time\n",
        output.c_str(), seconds, rate, FormatName(format), tracks, tracks == 1 ? "" : "s",
        static_cast<long long>(outcome.stats.played), static_cast<long long>(outcome.stats.skipped),
        static_cast<long long>(outcome.stats.stolen), Decibels(writer.peak).c_str(),
        static_cast<long long>(writer.clipped), kept.c_str(),
        elapsed > 0.0 ? seconds / elapsed : 0.0);
  }

  if (input.empty()) return DrawWave(wavePath, sheetPath, library, start, rate);
  return 0;
}
