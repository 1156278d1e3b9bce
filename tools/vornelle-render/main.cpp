// vornelle-render: plays a standard MIDI file through the kx vornelle machine library into a
// WAV or FLAC file, and draws the wave its settings make.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio_writer.h"
#include "levels.h"
#include "machine_library.h"
#include "output_check.h"
#include "player/note_player.h"
#include "progress.h"
#include "song/song.h"
#include "song/song_render.h"
#include "stop_signal.h"
#include "summary_text.h"
#include "version.h"
#include "wave_picture.h"

namespace {

constexpr const char* kProgram = "vornelle-render";
constexpr int kExitProblem = 1;
constexpr int kExitUsage = 2;

constexpr double kMinGainDb = -60.0;
constexpr double kMaxGainDb = 40.0;
// Longer songs are refused unless --max-length allows them: a song of days would fill a disk
// (a 13.6-hour song at the defaults is 4.3 GB), and one of years would never end.
constexpr double kDefaultMaxLengthSeconds = 4.0 * 3600.0;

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

// What the song held that the machine did not play, from the song and the player.
LeftOut WhatWasLeftOut(const Song& song, const PlayerStats& stats, uint16_t channels) {
  LeftOut left{};
  left.excludedNotes = song.excludedNotes;
  left.drumsOnly = channels == kDefaultChannels;
  left.outOfRange = stats.skipped;
  left.pitchBends = song.pitchBends;
  left.programChanges = song.programChanges;
  left.aftertouch = song.aftertouch;
  return left;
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
  // First of all, so that a stop asked for while the song loads is not lost.
  InstallStopHandlers();
  CLI::App app{
      "Plays a standard MIDI file through the kx vornelle machine into a WAV or FLAC "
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
  double maxLength = kDefaultMaxLengthSeconds;
  int64_t wavDataLimit = kWavDataLimit;
  bool verbose = false;
  static const char* const kGlobalNames[kGlobalParamCount] = {"waveform", "strength", "lowpass",
                                                              "shape",    "decay",    "release"};
  int32_t globals[kGlobalParamCount];
  bool globalGiven[kGlobalParamCount] = {};
  CLI::Option* globalOptions[kGlobalParamCount];

  app.add_option("song", input, "Standard MIDI file (format 0 or 1) to play");
  app.add_option("-o,--output", output, "Audio file to write: .wav or .flac");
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
    globalOptions[i] = app.add_option(std::string("--") + kGlobalNames[i], globals[i],
                                      "Starting value (range and default from the machine)");
  }
  app.add_option("--wave", wavePath,
                 "Draw the table, the played period and its harmonics for Waveform, Strength, "
                 "Lowpass and Shape: .png or .svg");
  app.add_option(
      "--wave-sheet", sheetPath,
      "Draw the played period of every Waveform at Strength, Lowpass and Shape: .png or .svg");
  app.add_option("--library", libraryPath, "Machine library (default: beside this program)");
  app.add_flag("-v,--verbose", verbose, "List every track write on standard output");
  // For tests, which cannot write 4 GiB to see a long WAV become RF64; not shown in --help.
  app.add_option("--wav-data-limit", wavDataLimit)->group("");
  app.set_version_flag("--version", std::string(kProgram) + " " + VORNELLE_VERSION);
  app.footer(
      "Levels: without --gain the song is rendered twice, once to find its peak and once "
      "to write it with the gain that puts that peak at -1 dBFS.");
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

  if (input.empty() && wavePath.empty() && sheetPath.empty()) {
    return Fail("nothing to do: name a MIDI file, --wave FILE or --wave-sheet FILE", kExitUsage);
  }
  if (!input.empty() && output.empty())
    return Fail("name the audio file to write with -o FILE", kExitUsage);
  if (input.empty() && !output.empty()) return Fail("-o needs a MIDI file to play", kExitUsage);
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
  uint16_t channels = kDefaultChannels;
  if (!channelList.empty() && !ParseChannels(channelList, channels)) {
    return Fail("--channels \"" + channelList + "\": give channels 1 to 16, e.g. 1-9,11-16",
                kExitUsage);
  }
  AudioFormat format = AudioFormat::kWav16;
  if (!output.empty()) {
    const std::string problem = ChooseFormat(output, formatName, format);
    if (!problem.empty()) return Fail(problem, kExitUsage);
  }
  // Every file this run writes, checked against the song and against each other.
  std::vector<OutputPath> outputs;
  if (!output.empty()) outputs.push_back({"-o", output, nullptr, nullptr});
  if (!wavePath.empty()) outputs.push_back({"--wave", wavePath, IsPictureName, ".png or .svg"});
  if (!sheetPath.empty())
    outputs.push_back({"--wave-sheet", sheetPath, IsPictureName, ".png or .svg"});
  {
    const std::string problem = CheckOutputs(input, outputs);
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
      return Fail(std::string("--") + kGlobalNames[i] + " " + std::to_string(globals[i]) +
                      " is outside " + std::to_string(p.minValue) + ".." +
                      std::to_string(p.maxValue),
                  kExitUsage);
    }
    start[i] = static_cast<uint8_t>(globals[i]);
  }

  if (!input.empty()) {
    const std::string stopped = output + ": interrupted; nothing written";
    SongLoad load = LoadSong(input, channels, &gStopSignal);
    if (gStopSignal != 0) return Fail(stopped, StopExitStatus());
    // A song whose notes all lie on channels left out (by default, the drums) names them as
    // the summary's left-out line would, with the option that plays them.
    if (!load.problem.empty() && load.song.notes == 0 && load.song.excludedNotes > 0) {
      return Fail(input + ": empty song: no notes on the channels chosen; " +
                  LeftOutLine(WhatWasLeftOut(load.song, PlayerStats{}, channels)));
    }
    if (!load.problem.empty()) return Fail(input + ": " + load.problem);
    const Song& song = load.song;
    if (song.lengthSeconds > maxLength) {
      return Fail(input + ": the song lasts " + DurationText(song.lengthSeconds) +
                  ", longer than --max-length " + Number(maxLength) + " s (" +
                  DurationText(maxLength) + ")");
    }

    RenderSettings settings{};
    settings.rate = rate;
    settings.samplesPerTick = SamplesPerTick(rate, bpm, tpb);
    settings.tailSeconds = tailSeconds;
    for (int32_t i = 0; i < kGlobalParamCount; ++i) settings.globals[i] = start[i];
    settings.trackBlocks = library.Info()->maxTracks;

    PlayerStats planned{};
    int32_t tracks = TracksNeeded(song, settings, params, planned, &gStopSignal);
    // The pre-pass gives 0 tracks only when it was stopped.
    if (gStopSignal != 0 || tracks == 0) return Fail(stopped, StopExitStatus());
    if (tracks > library.Info()->maxTracks) tracks = library.Info()->maxTracks;
    if (planned.played == 0) {
      return Fail(input + ": empty song: " +
                  (planned.skipped == 1 ? std::string("its only note lies")
                                        : "all " + Count(planned.skipped) + " notes lie") +
                  " outside the machine's range C-0..B-9; nothing written");
    }

    AudioWriter writer;
    writer.wavDataLimit = wavDataLimit;
    problem = writer.Reserve(output);
    if (!problem.empty()) return Fail(problem);
    // The picture is quick: drawn once both files are known to be writable, before the render.
    if ((!wavePath.empty() || !sheetPath.empty()) &&
        DrawWave(wavePath, sheetPath, library, start, rate) != 0) {
      return kExitProblem;
    }

    ProgressMeter progress;
    progress.Init(stderr, isatty(STDERR_FILENO) == 1);
    const auto began = std::chrono::steady_clock::now();
    // One pass through a fresh machine: the engine renders the same samples every time.
    auto pass = [&](const FrameSink& sink) {
      RenderOutcome outcome;
      MachineBase* machine = library.Create();
      if (machine == nullptr) {
        outcome.problem = libraryPath + ": the machine could not be created (out of memory)";
        return outcome;
      }
      outcome = RenderSong(song, settings, params, tracks, machine, sink, &gStopSignal);
      machine->Destroy(kDestroyFree);
      progress.Clear();
      return outcome;
    };
    // A song whose notes all fall silent (say, ended in the instant they start) writes no file.
    auto silent = [&](int64_t played) {
      return Fail(input + ": silent: " +
                  (played == 1 ? std::string("its only note makes")
                               : "its " + Count(played) + " notes make") +
                  " no sound; nothing written");
    };
    auto failed = [&](const RenderOutcome& outcome) {
      return gStopSignal != 0 ? Fail(stopped, StopExitStatus()) : Fail(outcome.problem);
    };

    // Most frames the render can make: the song, then at most the tail.
    int64_t mostFrames = std::llround(song.lengthSeconds * rate) +
                         std::llround(tailSeconds * rate) + kHostBlockFrames;
    if (normalise) {
      double hostPeak = 0.0;
      progress.Phase("measuring the level", song.lengthSeconds, rate);
      const RenderOutcome measured = pass([&](const float* s, int32_t n) {
        for (int32_t i = 0; i < n; ++i) hostPeak = std::fmax(hostPeak, std::fabs(s[i]));
        progress.Advance(n);
        return std::string();
      });
      if (!measured.problem.empty() || gStopSignal != 0) return failed(measured);
      if (!(hostPeak > 0.0)) return silent(measured.stats.played);
      gainDb = NormalisingGainDb(hostPeak);
      mostFrames = measured.frames;
    }
    problem = writer.Start(format, rate, gainDb, mostFrames);
    if (!problem.empty()) return Fail(problem);
    settings.writeLog = verbose ? stdout : nullptr;
    progress.Phase("writing " + output, song.lengthSeconds, rate);
    const RenderOutcome outcome = pass([&](const float* s, int32_t n) {
      progress.Advance(n);
      return writer.Write(s, n);
    });
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (!outcome.problem.empty() || gStopSignal != 0) return failed(outcome);
    if (!(writer.peak > 0.0)) return silent(outcome.stats.played);
    problem = writer.Finish();
    if (!problem.empty()) return Fail(problem);

    const double seconds = static_cast<double>(outcome.frames) / rate;
    std::string level = "gain " + GainText(gainDb) + (normalise ? " (peak normalised)" : "") +
                        ", peak " + DecibelsText(writer.peak);
    if (format == AudioFormat::kWavFloat) {
      if (writer.overFullScale > 0) {
        level += " (" + Counted(writer.overFullScale, "sample", "samples") +
                 " above full scale, kept in float)";
      }
    } else if (writer.clipped > 0) {
      level += ", " + Counted(writer.clipped, "sample", "samples") + " clipped; --gain " +
               Number(GainAvoidingClipDb(gainDb, writer.peak, LargestSample(format))) +
               " avoids it";
    } else {
      level += ", 0 clipped";
    }
    // A length of minutes or more also in the units a reader takes in at a glance.
    const std::string length = seconds < 60.0 ? "" : " (" + DurationText(seconds) + ")";
    std::printf(
        "%s: %.2f s%s, %d Hz %s%s, %s; notes: %s played, %s skipped, %s stolen; %s; "
        "%.0fx real time\n",
        output.c_str(), seconds, length.c_str(), rate, FormatName(format),
        writer.rf64 ? " (RF64)" : "",
        Counted(tracks, "machine track (voice)", "machine tracks (voices)").c_str(),
        Count(outcome.stats.played).c_str(), Count(outcome.stats.skipped).c_str(),
        Count(outcome.stats.stolen).c_str(), level.c_str(),
        elapsed > 0.0 ? seconds / elapsed : 0.0);
    const std::string leftOut = LeftOutLine(WhatWasLeftOut(song, outcome.stats, channels));
    if (!leftOut.empty()) std::printf("%s\n", leftOut.c_str());
  }

  if (input.empty()) return DrawWave(wavePath, sheetPath, library, start, rate);
  return 0;
}
