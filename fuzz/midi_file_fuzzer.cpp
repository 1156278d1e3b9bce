// Fuzzer over MIDI files through the renderer's reader: any bytes as a file's contents.
//
// A file either loads as a playable song or gives a one-line problem. Besides the sanitizers'
// findings (a read outside the file's bytes among them) it stops on a problem of several
// lines, and a loaded song whose events are out of time order, at a negative or non-finite
// time, or past the song's length. A loaded song also goes through the renderer's track
// pre-pass, whose time must follow the song's events (a slow one ends as a timeout).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "finding.h"
#include "machine/param_table.h"
#include "song/song.h"
#include "song/song_render.h"

extern const char kFuzzerName[] = "MIDI file fuzzer";

namespace {

void CheckLoad(const SongLoad& load) {
  if (!load.problem.empty()) {
    Require(load.problem.find('\n') == std::string::npos, "a problem of more than one line");
    return;
  }
  const Song& song = load.song;
  Require(song.notes > 0, "a song without notes loaded without a problem");
  Require(song.tracks > 0, "a song without tracks loaded without a problem");
  Require(std::isfinite(song.lengthSeconds), "a song of non-finite length");
  double last = 0.0;
  for (const SongEvent& e : song.events) {
    Require(std::isfinite(e.seconds) && e.seconds >= 0.0, "an event at a bad time");
    Require(e.seconds >= last, "events out of time order");
    Require(e.seconds <= song.lengthSeconds, "an event after the song's end");
    Require(e.status >= 0x80 && e.data1 < 0x80 && e.data2 < 0x80, "a malformed message");
    last = e.seconds;
  }
}

// The pre-pass at the renderer's defaults: 44100 Hz, 125 BPM, 4 ticks per beat.
void PlanTracks(const SongLoad& load) {
  if (!load.problem.empty()) return;
  const ParameterSpec* table[kParamCount];
  for (int32_t i = 0; i < kParamCount; ++i) table[i] = &kParamSpecs[i];
  RenderSettings settings{};
  settings.rate = 44100;
  settings.samplesPerTick = SamplesPerTick(settings.rate, 125.0, 4);
  for (int32_t i = 0; i < kGlobalParamCount; ++i) {
    settings.globals[i] = kParamSpecs[i].defaultValue;
  }
  settings.trackBlocks = kVoices;
  PlayerStats stats{};
  const int32_t tracks = TracksNeeded(load.song, settings, table, stats);
  Require(tracks >= 1 && tracks <= kVoices, "a track count outside 1..16");
  Require(stats.played + stats.skipped == load.song.notes, "notes neither played nor skipped");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the file's bytes, so the address checker sees any read past them.
  const std::vector<uint8_t> bytes(data, data + size);
  const SongLoad all = ParseSong(bytes, kAllChannels);
  CheckLoad(all);
  PlanTracks(all);
  CheckLoad(ParseSong(bytes, kDefaultChannels));
  return 0;
}
