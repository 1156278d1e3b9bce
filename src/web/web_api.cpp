// What only the web page's module adds to the C interface: the page's memory and its song sink.
#include "web/web_api.h"

#include <cstdlib>

#include "c_api/problem.h"
#include "player/note_player.h"
#include "song/channel_list.h"
#include "song/song.h"
#include "summary_text.h"

// The page's function that receives each block of host-unit samples.
extern "C" __attribute__((import_module("env"), import_name("vornelle_song_frames"))) void
vornelle_song_frames(const float* samples, int32_t count);

namespace {

// Longer songs would not fit the page's memory as floats (10 minutes at 192 kHz is 460 MB).
constexpr double kMaxPageSongSeconds = 600.0;

int32_t ToPage(void*, const float* samples, int32_t count) {
  vornelle_song_frames(samples, count);
  return 0;
}

}  // namespace

uint8_t* vornelle_alloc(int32_t bytes) {
  if (bytes < 1) return RefuseNull("memory of %d bytes: ask for 1 or more", bytes);
  void* memory = std::malloc(static_cast<size_t>(bytes));
  return memory != nullptr ? static_cast<uint8_t*>(memory) : RefuseNull("out of memory");
}

void vornelle_free(uint8_t* memory) { std::free(memory); }

VornelleSong* vornelle_web_song_load(const uint8_t* bytes, int32_t size, int32_t channels) {
  VornelleSong* song = vornelle_song_load(bytes, size, channels);
  if (song == nullptr) return nullptr;
  const double seconds = vornelle_song_seconds(song);
  if (seconds <= kMaxPageSongSeconds) return song;
  vornelle_song_free(song);
  // As the renderer says it: as many decimals as show the length above the limit.
  return RefuseNull("the song lasts %s, longer than the page renders (%s)",
                    LengthAbove(seconds, kMaxPageSongSeconds).c_str(),
                    DurationText(kMaxPageSongSeconds).c_str());
}

double vornelle_web_max_seconds() { return kMaxPageSongSeconds; }

int32_t vornelle_web_song_render(VornelleSong* song, int32_t rate, double bpm, int32_t ticksPerBeat,
                                 double tailSeconds, const uint8_t* globals) {
  return vornelle_song_render(song, rate, bpm, ticksPerBeat, tailSeconds, globals, ToPage, nullptr);
}

int32_t vornelle_web_channels(const char* text) {
  if (text == nullptr) return kDefaultChannels;
  uint16_t mask = 0;
  if (!ParseChannelList(text, mask)) {
    return Refuse(VORNELLE_ERROR_ARGUMENT, "channels \"%s\": give channels 1 to %d, e.g. 1-9,11-16",
                  text, kMidiChannels);
  }
  return mask;
}
