// Structure check of a standard MIDI file before libsmf reads it. libsmf stops the whole
// program with a failed assertion on some broken files, so it only ever sees files that pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SmfCheck {
  std::string problem;         // empty when the file is sound
  std::vector<uint8_t> clean;  // the header and the track chunks alone, for libsmf
};

// Walks the header, every chunk and every event of every track chunk: lengths inside the file,
// a status byte for every event, data bytes below 0x80, an end-of-track event in each track.
// `clean` is the same song in a plainer form libsmf reads safely: only track chunks (libsmf
// stops loading at any other chunk), and in them only channel messages, tempo changes and the
// end of each track.
SmfCheck CheckSmf(const uint8_t* data, size_t size);
