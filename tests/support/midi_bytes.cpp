// Standard MIDI files built byte by byte for the renderer's tests.
#include "midi_bytes.h"

#include <cstdio>
#include <stdexcept>

// Builds MIDI data from the inside out: the TrackBytes methods append a delta time and an event
// and return the track for chaining, MidiFile puts a header chunk before the wrapped tracks, and
// WriteBytes saves the result. Fixed-width numbers go out high byte first. Values are cut to their
// bytes rather than checked, and End must be called explicitly for a track to have its end event.
void AppendVlq(std::vector<uint8_t>& out, uint32_t value) {
  // Five groups of seven bits make 35, enough for any 32-bit value.
  uint8_t groups[5];
  int n = 0;
  // Groups come out lowest first and are written highest first, with the top bit set on all but
  // the last: 200 splits into 0x48 and 0x01 and is written 0x81 0x48. Testing at the end gives 0
  // its one byte.
  do {
    groups[n++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

TrackBytes& TrackBytes::Event(uint32_t delta, std::initializer_list<uint8_t> data) {
  AppendVlq(bytes, delta);
  bytes.insert(bytes.end(), data);
  return *this;
}

TrackBytes& TrackBytes::NoteOn(uint32_t delta, int channel, int key, int velocity) {
  // The channel is ORed into the status byte, so it must be 0 to 15; a larger one would change the
  // event type.
  return Event(delta, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key),
                       static_cast<uint8_t>(velocity)});
}

TrackBytes& TrackBytes::NoteOff(uint32_t delta, int channel, int key) {
  return Event(delta, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 64});
}

TrackBytes& TrackBytes::Controller(uint32_t delta, int channel, int controller, int value) {
  return Event(delta, {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(controller),
                       static_cast<uint8_t>(value)});
}

TrackBytes& TrackBytes::Tempo(uint32_t delta, uint32_t us) {
  // Only the low 24 bits are kept: 500000 is written 07 A1 20.
  return Event(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16),
                       static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)});
}

TrackBytes& TrackBytes::End(uint32_t delta) { return Event(delta, {0xFF, 0x2F, 0x00}); }

std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body) {
  const uint32_t n = static_cast<uint32_t>(body.size());
  std::vector<uint8_t> out;
  out.reserve(8 + body.size());
  // The id must have at least four characters, since four are read without looking for its end.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(n >> shift));
  for (uint8_t b : body) out.push_back(b);
  return out;
}

std::vector<uint8_t> MidiFile(int format, int ppqn, const std::vector<TrackBytes>& tracks) {
  const size_t count = tracks.size();
  std::vector<uint8_t> out =
      Chunk("MThd", {0, static_cast<uint8_t>(format), static_cast<uint8_t>(count >> 8),
                     static_cast<uint8_t>(count), static_cast<uint8_t>(ppqn >> 8),
                     static_cast<uint8_t>(ppqn)});
  for (const TrackBytes& t : tracks) {
    const std::vector<uint8_t> chunk = Chunk("MTrk", t.bytes);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot create " + path);
  // An empty vector's data() may be null, which fwrite must not be given.
  const size_t n = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
  // Closed before the count is checked, so the throw below doesn't leak the handle.
  std::fclose(f);
  if (n != bytes.size()) throw std::runtime_error("cannot write " + path);
}
