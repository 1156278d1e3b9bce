// A standard MIDI file walked chunk by chunk and event by event, for the song reader: every
// length checked against the file, the channel messages and tempo changes kept in pulses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SmfMessage {
  uint32_t pulses;  // from the start of the song, in the file's division
  uint8_t status;   // a channel message (0x80..0xEF) with its channel
  uint8_t data1;
  uint8_t data2;  // 0 for the one-byte messages (program change, channel pressure)
};

struct SmfTempo {
  uint32_t pulses;
  uint32_t microsecondsPerQuarter;  // 1 .. 2^24 - 1
};

struct SmfRead {
  std::string problem;  // empty when the file is sound
  int32_t format;
  int32_t tracks;  // track chunks read, as many as the header names
  int32_t pulsesPerQuarter;
  // Track by track, each in its file order, so a stable sort by pulses merges the tracks with
  // events at the same time in track order and, within a track, in file order.
  std::vector<SmfMessage> messages;
  std::vector<SmfTempo> tempos;
  uint32_t endPulses;        // the latest end-of-track event (or last event of a track without one)
  int32_t tracksWithoutEnd;  // track chunks that end cleanly between events, without one
  bool rmid;                 // the file came in a RIFF RMID wrapper
};

// Walks the header, every chunk and every event of every track chunk: lengths inside the file,
// a status byte for every event, data bytes below 0x80. A track chunk that ends cleanly between
// events without an end-of-track event ends at its last event (and is counted); one cut inside
// an event is refused. A RIFF RMID wrapper is opened to the standard MIDI file in its data chunk.
// Chunks of other kinds, system exclusive and other meta events are skipped; anything after a
// track's end-of-track event is ignored. `stop` (may be null) is polled as the walk goes: when
// it is set, the problem is "interrupted".
SmfRead ReadSmf(const uint8_t* data, size_t size, const volatile int* stop);
