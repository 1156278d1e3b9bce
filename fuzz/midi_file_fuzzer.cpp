// Fuzzer over MIDI files through the renderer's reader: any bytes as a file's contents.
//
// A file either loads as a playable song or gives a one-line problem. Besides the sanitizers'
// findings (a read outside the file's bytes among them) it stops on an abort inside the MIDI
// library, a problem of several lines, and a loaded song whose events are out of time order,
// at a negative or non-finite time, or past the song's length.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "song/song.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "MIDI file fuzzer: %s\n", what);
  std::abort();
}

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the file's bytes, so the address checker sees any read past them.
  const std::vector<uint8_t> bytes(data, data + size);
  CheckLoad(ParseSong(bytes, kAllChannels));
  CheckLoad(ParseSong(bytes, kDefaultChannels));
  return 0;
}
