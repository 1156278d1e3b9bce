// Standard MIDI files built byte by byte for the renderer's tests, so every file (sound or
// deliberately broken) is made from readable parts rather than typed in as hex.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct TrackBytes {
  std::vector<uint8_t> bytes;

  // Delta time as a variable-length quantity, then the event's bytes as given.
  TrackBytes& Event(uint32_t delta, std::initializer_list<uint8_t> data);
  TrackBytes& NoteOn(uint32_t delta, int channel, int key, int velocity);
  TrackBytes& NoteOff(uint32_t delta, int channel, int key);
  TrackBytes& Controller(uint32_t delta, int channel, int controller, int value);
  TrackBytes& Tempo(uint32_t delta, uint32_t microsecondsPerQuarter);
  TrackBytes& End(uint32_t delta = 0);
};

// Header (format, track count, pulses per quarter note) and one MTrk chunk per track.
std::vector<uint8_t> MidiFile(int format, int ppqn, const std::vector<TrackBytes>& tracks);
// A chunk with any four-letter id and body.
std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body);

void AppendVlq(std::vector<uint8_t>& out, uint32_t value);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
