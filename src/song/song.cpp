// A standard MIDI file read into the channel messages the renderer plays.
//
// The file is read by our own walk of its chunks (smf_reader) and one merged tempo map, not by
// a MIDI library: the one used before did work that grew with the cube of the track count
// (70 s for 2000 tracks of one tempo change each), and the checks and rewriting needed to keep
// it from failing assertions on broken files had outgrown what it saved.
#include "song/song.h"

#include <algorithm>

#include "player/midi_mapping.h"
#include "song/smf_reader.h"
#include "song/tempo_map.h"

namespace {

constexpr size_t kStopPollMessages = 1 << 16;  // messages between looks at the stop flag

}  // namespace

SongLoad ParseSong(const std::vector<uint8_t>& bytes, uint16_t channels, const volatile int* stop) {
  SongLoad out{};
  if (bytes.empty()) {
    out.problem = "empty file, not a MIDI file";
    return out;
  }
  SmfRead file = ReadSmf(bytes.data(), bytes.size(), stop);
  if (!file.problem.empty()) {
    out.problem = file.problem;
    return out;
  }
  TempoMap tempo;
  tempo.Build(std::move(file.tempos), file.pulsesPerQuarter);

  Song& song = out.song;
  song.format = file.format;
  song.tracks = file.tracks;
  song.tracksWithoutEnd = file.tracksWithoutEnd;
  // Stable: events at the same time keep their track order and their order within a track.
  std::stable_sort(file.messages.begin(), file.messages.end(),
                   [](const SmfMessage& a, const SmfMessage& b) { return a.pulses < b.pulses; });
  for (size_t i = 0; i < file.messages.size(); ++i) {
    if (i % kStopPollMessages == 0 && stop != nullptr && *stop) {
      out.problem = "interrupted";
      return out;
    }
    const SmfMessage& m = file.messages[i];
    const uint8_t kind = m.status & kStatusKindMask;
    const bool kept = (channels >> (m.status & kChannelMask)) & 1u;
    if (kept && kind == kPitchBendStatus) ++song.pitchBends;
    if (kept && kind == kProgramChangeStatus) ++song.programChanges;
    if (kept && (kind == kKeyPressureStatus || kind == kChannelPressureStatus)) ++song.aftertouch;
    if (kind != kNoteOffStatus && kind != kNoteOnStatus && kind != kControllerStatus) continue;
    const bool isNote = kind == kNoteOnStatus && m.data2 > 0;
    if (isNote) ++(kept ? song.notes : song.excludedNotes);
    if (!kept) continue;
    song.events.push_back(SongEvent{tempo.Seconds(m.pulses), m.status, m.data1, m.data2});
  }
  song.lengthSeconds = tempo.Seconds(file.endPulses);

  if (song.notes == 0) {
    if (song.excludedNotes == 0) {
      out.problem = "empty song: no notes to play";
    } else {
      out.problem = "empty song: no notes on the channels chosen (" +
                    std::to_string(song.excludedNotes) +
                    (song.excludedNotes == 1 ? " note" : " notes") + " on other channels)";
    }
  }
  return out;
}
