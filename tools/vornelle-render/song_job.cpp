// One song rendered into one audio file, synthesised once.
#include "song_job.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "levels.h"
#include "number_text.h"
#include "player/note_player.h"
#include "sample_store.h"
#include "song/song.h"
#include "stop_signal.h"
#include "summary_text.h"

namespace {

// What the song held that the machine did not play, from the song and the player.
LeftOut WhatWasLeftOut(const Song& song, const PlayerStats& stats, uint16_t channels) {
  // The out-of-range count comes from the player, the rest from the song. RenderJob passes a fresh
  // PlayerStats for a song it refuses before any note has reached the player.
  LeftOut left{};
  left.excludedNotes = song.excludedNotes;
  // Exactly the default channel mask gets the drum wording in LeftOutLine; another choice of
  // channels gets the general one.
  left.drumsOnly = channels == kDefaultChannels;
  left.outOfRange = stats.skipped;
  left.pitchBends = song.pitchBends;
  left.programChanges = song.programChanges;
  left.aftertouch = song.aftertouch;
  return left;
}

// The summary line: length, format, tracks, notes, level, speed.
std::string SummaryLine(const std::string& output, const JobSettings& settings,
                        const AudioWriter& writer, int32_t tracks, const RenderOutcome& outcome,
                        double gainDb, double elapsed) {
  const double seconds = static_cast<double>(outcome.frames) / settings.render.rate;
  std::string level = "gain " + GainText(gainDb) +
                      (settings.normalise ? " (peak normalised)" : "") + ", peak " +
                      DecibelsText(writer.peak);
  if (settings.format == AudioFormat::kWavFloat) {
    if (writer.overFullScale > 0) {
      level += " (" + Counted(writer.overFullScale, "sample", "samples") +
               " above full scale, kept in float)";
    }
  } else if (writer.clipped > 0) {
    level += ", " + Counted(writer.clipped, "sample", "samples") + " clipped; --gain " +
             ExactNumber(GainAvoidingClipDb(gainDb, writer.peak, LargestSample(settings.format))) +
             " avoids it";
  } else {
    level += ", 0 clipped";
  }
  // A length of minutes or more also in the units a reader takes in at a glance.
  const std::string length = seconds < 60.0 ? "" : " (" + DurationText(seconds) + ")";
  char line[1024];
  std::snprintf(line, sizeof(line),
                ": %.2f s%s, %d Hz %s%s, %s; notes: %s played, %s skipped, %s stolen; %s; "
                "%.0fx real time",
                seconds, length.c_str(), settings.render.rate, FormatName(settings.format),
                writer.rf64 ? " (RF64)" : "",
                Counted(tracks, "machine track (voice)", "machine tracks (voices)").c_str(),
                Count(outcome.stats.played).c_str(), Count(outcome.stats.skipped).c_str(),
                Count(outcome.stats.stolen).c_str(), level.c_str(),
                elapsed > 0.0 ? seconds / elapsed : 0.0);
  return output + line;
}

// One job's state from step to step. Each step returns false once it has set `result` to the
// problem or the stop that ends the job.
struct Job {
  const MachineLibrary& library;
  const std::string& libraryPath;
  const std::string& input;
  const std::string& output;
  const JobSettings& settings;
  AudioWriter& writer;
  const JobProgress& progress;
  const volatile int* stop;

  JobResult result{};
  SongLoad load{};
  RenderSettings render{};
  int32_t tracks = 0;
  int64_t mostFrames = 0;  // the song, then at most the tail
  SampleStore kept{};
  double hostPeak = 0.0;  // of the kept samples, in host units
  double gainDb = 0.0;
  RenderOutcome outcome{};
  std::chrono::steady_clock::time_point began{};

  bool Fail(const std::string& problem) {
    result.status = kExitProblem;
    result.problem = problem;
    return false;
  }
  bool Interrupted() {
    result.status = StopExitStatus();
    result.problem = output + ": interrupted; nothing written";
    return false;
  }

  // The song loaded, with a problem a user can act on for one that cannot be played.
  bool Load() {
    load = LoadSong(input, settings.channels, stop);
    if (*stop != 0) return Interrupted();
    // A song whose notes all lie on channels left out (by default, the drums) names them as
    // the summary's left-out line would, with the option that plays them.
    if (!load.problem.empty() && load.song.notes == 0 && load.song.excludedNotes > 0) {
      return Fail(input + ": empty song: no notes on the channels chosen; " +
                  LeftOutLine(WhatWasLeftOut(load.song, PlayerStats{}, settings.channels)));
    }
    if (!load.problem.empty()) return Fail(input + ": " + load.problem);
    const double most = settings.maxLengthSeconds;
    if (load.song.lengthSeconds > most) {
      return Fail(input + ": the song lasts " + LengthAbove(load.song.lengthSeconds, most) +
                  ", longer than --max-length " + ExactNumber(most) + " s" +
                  (most < 60.0 ? "" : " (" + DurationText(most) + ")"));
    }
    return true;
  }

  // The tracks the song needs, from a pass of the player alone; a song whose notes all lie
  // outside the machine's range is refused here.
  bool PlanTracks() {
    render = settings.render;
    render.trackBlocks = library.Info()->maxTracks;
    PlayerStats planned{};
    tracks = TracksNeeded(load.song, render, library.Info()->params, planned, stop);
    // The pre-pass gives 0 tracks only when it was stopped.
    if (*stop != 0 || tracks == 0) return Interrupted();
    if (tracks > library.Info()->maxTracks) tracks = library.Info()->maxTracks;
    if (planned.played == 0) {
      return Fail(input + ": empty song: " +
                  (planned.skipped == 1 ? std::string("its only note lies")
                                        : "all " + Count(planned.skipped) + " notes lie") +
                  " outside the machine's range C-0..B-9; nothing written");
    }
    // The render stops at the song's end frame and its tail, each rounded as here.
    mostFrames = std::llround(load.song.lengthSeconds * render.rate) +
                 std::llround(render.tailSeconds * render.rate);
    return true;
  }

  // One pass of the machine. With a fixed gain the samples go straight into the file; to
  // normalise they are kept until the peak is known.
  bool Synthesise() {
    writer.wavDataLimit = settings.wavDataLimit;
    std::string problem = writer.Reserve(output);
    if (!problem.empty()) return Fail(problem);
    began = std::chrono::steady_clock::now();
    MachineBase* machine = library.Create();
    if (machine == nullptr) {
      return Fail(libraryPath + ": the machine could not be created (out of memory)");
    }
    gainDb = settings.gainDb;
    if (settings.normalise) {
      kept.Init(writer.Folder(), output, settings.memoryBudget, mostFrames);
    } else {
      problem = writer.Start(settings.format, render.rate, gainDb, mostFrames);
      if (!problem.empty()) {
        machine->Destroy(kDestroyFree);
        return Fail(problem);
      }
    }
    progress.phase(settings.normalise ? "rendering" : "writing " + output, load.song.lengthSeconds);
    outcome = RenderSong(
        load.song, render, library.Info()->params, tracks, machine,
        [&](const float* s, int32_t n) {
          progress.advance(n);
          if (!settings.normalise) return writer.Write(s, n);
          hostPeak = PeakMagnitude(s, n, static_cast<float>(hostPeak));
          return kept.Append(s, n);
        },
        stop);
    machine->Destroy(kDestroyFree);
    if (*stop != 0) return Interrupted();
    if (!outcome.problem.empty()) return Fail(outcome.problem);
    // A song whose notes all fall silent (say, ended in the instant they start) writes no file.
    const bool silent = settings.normalise ? !(hostPeak > 0.0) : !(writer.peak > 0.0);
    if (silent) {
      return Fail(input + ": silent: " +
                  (outcome.stats.played == 1
                       ? std::string("its only note makes")
                       : "its " + Count(outcome.stats.played) + " notes make") +
                  " no sound; nothing written");
    }
    return true;
  }

  // The kept samples written at the gain that puts their peak at -1 dBFS, then the file
  // completed on disk.
  bool Write() {
    std::string problem;
    if (settings.normalise) {
      gainDb = NormalisingGainDb(hostPeak);
      problem = writer.Start(settings.format, render.rate, gainDb, kept.Count());
      if (!problem.empty()) return Fail(problem);
      progress.phase("writing " + output, static_cast<double>(kept.Count()) / render.rate);
      problem = kept.Replay([&](const float* s, int32_t n) {
        if (*stop != 0) return std::string("interrupted");
        return writer.Write(s, n);
      });
      if (*stop != 0) return Interrupted();
      if (!problem.empty()) return Fail(problem);
    }
    problem = writer.Complete();
    if (*stop != 0) return Interrupted();
    if (!problem.empty()) return Fail(problem);
    return true;
  }

  void Summarise() {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    result.seconds = static_cast<double>(outcome.frames) / render.rate;
    result.lines.push_back(SummaryLine(output, settings, writer, tracks, outcome, gainDb, elapsed));
    const std::string leftOut =
        LeftOutLine(WhatWasLeftOut(load.song, outcome.stats, settings.channels));
    if (!leftOut.empty()) result.lines.push_back(leftOut);
    const std::string note = ReadingNoteLine(load.song.tracksWithoutEnd);
    if (!note.empty()) result.lines.push_back(note);
  }
};

}  // namespace

JobResult RenderJob(const MachineLibrary& library, const std::string& libraryPath,
                    const std::string& input, const std::string& output,
                    const JobSettings& settings, AudioWriter& writer, const JobProgress& progress,
                    const volatile int* stop) {
  Job job{library, libraryPath, input, output, settings, writer, progress, stop};
  if (job.Load() && job.PlanTracks() && job.Synthesise() && job.Write()) job.Summarise();
  return job.result;
}
