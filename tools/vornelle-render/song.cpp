// A standard MIDI file read with libsmf into the channel messages the renderer plays.
#include "song.h"

// smf.h includes glib.h inside its extern "C" block, which glib's C++ parts do not survive;
// including glib.h first keeps it out of that block.
#include <glib.h>
#include <smf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "smf_check.h"

namespace {

constexpr long kMaxFileBytes = 64L << 20;  // far beyond any song; keeps a wrong file from filling memory
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kKeyPressure = 0xA0;
constexpr uint8_t kController = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kChannelPressure = 0xD0;
constexpr uint8_t kPitchBend = 0xE0;

// libsmf reports through glib's log; its words are kept for our own message, not printed.
void KeepFirstMessage(const gchar* /*domain*/, GLogLevelFlags /*level*/, const gchar* message,
                      gpointer data) {
  auto* first = static_cast<std::string*>(data);
  if (first->empty() && message != nullptr) *first = message;
}

std::string WithoutPrefix(std::string s) {
  for (const char* prefix : {"SMF error: ", "SMF warning: "}) {
    if (s.rfind(prefix, 0) == 0) s.erase(0, std::strlen(prefix));
  }
  while (!s.empty() && (s.back() == '.' || s.back() == '\n')) s.pop_back();
  return s;
}

std::string ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::string("cannot open: ") + std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a directory, not a MIDI file";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::string("cannot open: ") + std::strerror(errno);
  bytes.clear();
  uint8_t chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
    if (bytes.size() + n > static_cast<size_t>(kMaxFileBytes)) {
      std::fclose(f);
      return "too large for a MIDI file";
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) return std::string("cannot read: ") + std::strerror(err);
  return "";
}

}  // namespace

SongLoad LoadSong(const std::string& path, uint16_t channels) {
  std::vector<uint8_t> bytes;
  SongLoad out{};
  out.problem = ReadFile(path, bytes);
  if (!out.problem.empty()) return out;
  return ParseSong(bytes, channels);
}

SongLoad ParseSong(const std::vector<uint8_t>& bytes, uint16_t channels) {
  SongLoad out{};
  if (bytes.empty()) {
    out.problem = "empty file, not a MIDI file";
    return out;
  }
  SmfCheck check = CheckSmf(bytes.data(), bytes.size());
  if (!check.problem.empty()) {
    out.problem = check.problem;
    return out;
  }

  std::string libsmfSays;
  const GLogFunc previous = g_log_set_default_handler(KeepFirstMessage, &libsmfSays);
  smf_t* smf = smf_load_from_memory(check.clean.data(), static_cast<int>(check.clean.size()));
  g_log_set_default_handler(previous, nullptr);
  if (smf == nullptr) {
    out.problem = "not a valid MIDI file";
    if (!libsmfSays.empty()) out.problem += " (" + WithoutPrefix(libsmfSays) + ")";
    return out;
  }

  Song& song = out.song;
  song.format = smf->format;
  song.tracks = smf->number_of_tracks;
  // Track by track, then merged by time: libsmf's own merged order (smf_get_next_event) can
  // put a track's later event before another track's earlier one.
  struct Placed {
    int pulses;
    SongEvent event;
  };
  std::vector<Placed> placed;
  double last = 0.0;
  for (int t = 1; t <= smf->number_of_tracks && out.problem.empty(); ++t) {
    smf_track_t* track = smf_get_track_by_number(smf, t);
    for (int i = 1; track != nullptr && i <= track->number_of_events; ++i) {
      smf_event_t* e = smf_track_get_event_by_number(track, i);
      if (e == nullptr) continue;
      if (!std::isfinite(e->time_seconds) || e->time_seconds < 0.0) {
        out.problem = "corrupt timing (event at " + std::to_string(e->time_seconds) + " s)";
        break;
      }
      if (e->time_seconds > last) last = e->time_seconds;
      if (smf_event_is_metadata(e) || e->midi_buffer_length < 2) continue;
      const uint8_t status = e->midi_buffer[0];
      const uint8_t kind = status & 0xF0u;
      const bool kept = (channels >> (status & 0x0Fu)) & 1u;
      if (kept && kind == kPitchBend) ++song.pitchBends;
      if (kept && kind == kProgramChange) ++song.programChanges;
      if (kept && (kind == kKeyPressure || kind == kChannelPressure)) ++song.aftertouch;
      if (e->midi_buffer_length < 3) continue;
      if (kind != kNoteOff && kind != kNoteOn && kind != kController) continue;
      const bool isNote = kind == kNoteOn && e->midi_buffer[2] > 0;
      if (isNote) ++(kept ? song.notes : song.excludedNotes);
      if (!kept) continue;
      placed.push_back(Placed{e->time_pulses, SongEvent{e->time_seconds, status, e->midi_buffer[1],
                                                        e->midi_buffer[2]}});
    }
  }
  // Stable: events at the same time keep their track order and their order within a track.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.pulses < b.pulses; });
  song.events.reserve(placed.size());
  for (const Placed& p : placed) song.events.push_back(p.event);
  const double length = smf_get_length_seconds(smf);
  song.lengthSeconds = std::isfinite(length) && length > last ? length : last;
  smf_delete(smf);
  if (!out.problem.empty()) return out;

  if (song.notes == 0) {
    out.problem = "empty song: no notes to play";
    if (song.excludedNotes > 0) {
      out.problem += " (" + std::to_string(song.excludedNotes) +
                     " on channels left out; choose them with --channels)";
    }
  }
  return out;
}
