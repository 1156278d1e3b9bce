// A standard MIDI file read into the channel messages the renderer plays: notes and
// controllers in time order, on the channels chosen, with the song's tempo map applied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SongEvent {
  double seconds;  // from the start of the song, through the file's tempo map
  uint8_t status;  // a note off, note on or controller message with its channel
  uint8_t data1;
  uint8_t data2;
};

struct Song {
  std::vector<SongEvent> events;
  double lengthSeconds;  // time of the song's last event (its end-of-track events included)
  int32_t format;
  int32_t tracks;
  int64_t notes;          // note-ons with a velocity on the chosen channels
  int64_t excludedNotes;  // note-ons on the other channels
  // What the machine cannot play, on the chosen channels: counted so the summary can say so.
  int64_t pitchBends;
  int64_t programChanges;
  int64_t aftertouch;  // key and channel pressure
  // Track chunks that ended without their end-of-track event, read to their last event.
  int32_t tracksWithoutEnd;
};

struct SongLoad {
  Song song;
  std::string problem;  // empty when the song loaded
};

// The largest MIDI file a front end reads, in bytes: far beyond any song; keeps a wrong file
// from filling memory.
constexpr int32_t kMaxSongBytes = int32_t{64} << 20;

constexpr uint16_t kAllChannels = 0xFFFF;
constexpr int32_t kDrumChannel = 10;  // General MIDI percussion, counted from 1
// Bit c - 1 set for each channel c (1..16) to play: every channel but the drums.
constexpr uint16_t kDefaultChannels = kAllChannels & ~(1u << (kDrumChannel - 1));

// Loads `path`; `channels` has bit c - 1 set for each channel c to keep. A file that is
// missing, unreadable, not MIDI, truncated or corrupt, or holds no notes on those channels,
// gives a one-line problem. `stop` (may be null, e.g. set by a signal handler) is polled
// while the file is read: once it is set, the problem is "interrupted".
SongLoad LoadSong(const std::string& path, uint16_t channels, const volatile int* stop = nullptr);
// The same for a file's bytes already in memory.
SongLoad ParseSong(const std::vector<uint8_t>& bytes, uint16_t channels,
                   const volatile int* stop = nullptr);
