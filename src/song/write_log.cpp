// The renderer's list of track writes, in the order the writes start.
#include "song/write_log.h"

#include <algorithm>
#include <cstdio>

#include "player/midi_mapping.h"
#include "player/note_player.h"

namespace {

constexpr int32_t kMidiOctaveOffset = 1;  // MIDI users count the octave of note 0 as -1
constexpr size_t kLineBytes = 128;

const char* const kSemitoneNames[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                      "F#", "G",  "G#", "A",  "A#", "B"};

}  // namespace

std::string MidiNoteName(int32_t midiNote) {
  const int32_t octave = midiNote / kSemitonesPerOctave - kMidiOctaveOffset;
  return kSemitoneNames[midiNote % kSemitonesPerOctave] + std::to_string(octave);
}

int32_t MidiNoteOfByte(uint8_t noteByte) {
  return (noteByte >> 4) * kSemitonesPerOctave + (noteByte & 15) - 1;
}

std::string WriteLogLines(const TrackParams* tracks, int32_t count, int64_t tick,
                          int32_t samplesPerTick, int32_t rate) {
  int32_t order[kVoices];
  int32_t n = 0;
  for (int32_t t = 0; t < count && n < kVoices; ++t) {
    if (tracks[t].note != kNoNote) order[n++] = t;
  }
  const auto delay = [&](int32_t t) { return tracks[t].delay == kNoValue ? 0 : tracks[t].delay; };
  std::stable_sort(order, order + n, [&](int32_t a, int32_t b) { return delay(a) < delay(b); });

  std::string out;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t t = order[i];
    const TrackParams& p = tracks[t];
    // The moment the Delay asks for; the machine starts the note on the next 8-frame edge.
    const double frames = static_cast<double>(tick) * samplesPerTick +
                          delay(t) * static_cast<double>(samplesPerTick) / kDelaySteps;
    // The machine's byte holds the octave in its high four bits, the semitone (1 = C) in the low.
    const int32_t semitone = p.note & 15;
    char what[kLineBytes];
    if (p.note == kNoteOff) {
      std::snprintf(what, sizeof(what), "off");
    } else if (semitone >= 1 && semitone <= kSemitonesPerOctave) {
      const int32_t m = MidiNoteOfByte(p.note);
      std::snprintf(what, sizeof(what), "note %-3s 0x%02X (MIDI %3d)", MidiNoteName(m).c_str(),
                    p.note, m);
    } else {
      std::snprintf(what, sizeof(what), "note byte 0x%02X", p.note);
    }
    char velocity[kLineBytes] = "";
    if (p.velocity != kNoValue)
      std::snprintf(velocity, sizeof(velocity), "velocity %3d  ", p.velocity);
    char line[3 * kLineBytes];
    const int used =
        std::snprintf(line, sizeof(line), "%10.4f s  tick %6lld  track %2d  %-26s  %sdelay %3d\n",
                      frames / rate, static_cast<long long>(tick), t, what, velocity, delay(t));
    out.append(line, static_cast<size_t>(used));
  }
  return out;
}
