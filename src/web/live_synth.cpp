// The machine played live, for the web page.
#include "web/live_synth.h"

#include "player/midi_mapping.h"

namespace {
bool IsDataByte(int32_t v) { return v >= 0 && v <= kMidiDataMax; }
}  // namespace

void LiveSynth::NoteOn(int32_t key, int32_t velocity) {
  // A key outside 0..127 is dropped, since holding it to the range would play another note; a
  // velocity is only a level, so 300 becomes 127 and -5 becomes 0.
  if (!IsDataByte(key)) return;
  const int32_t v = velocity < 0 ? 0 : (velocity > kMidiDataMax ? kMidiDataMax : velocity);
  live.Midi(kNoteOnStatus, static_cast<uint8_t>(key), static_cast<uint8_t>(v), 0);
}

void LiveSynth::NoteOff(int32_t key) {
  if (IsDataByte(key)) live.Midi(kNoteOffStatus, static_cast<uint8_t>(key), 0, 0);
}

void LiveSynth::Controller(int32_t controller, int32_t value) {
  if (!IsDataByte(controller) || !IsDataByte(value)) return;
  live.Midi(kControllerStatus, static_cast<uint8_t>(controller), static_cast<uint8_t>(value), 0);
}

bool LiveSynth::Render(int32_t frames) {
  if (frames < 1) return false;
  // The clamp keeps the write inside out: a request for 5000 frames renders 4096.
  if (frames > kLiveMaxFrames) frames = kLiveMaxFrames;
  return live.Render(out, frames, 1.0f);
}
