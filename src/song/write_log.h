// The renderer's list of track writes (its -v output): one line per write, in the order the
// writes start, notes named as MIDI users name them beside the machine's own note byte.
#pragma once

#include <cstdint>
#include <string>

#include "host/host_types.h"

// The name MIDI users give note m: C4 is 60, A4 is 69, C-1 is 0.
std::string MidiNoteName(int32_t midiNote);

// The MIDI note a machine note byte plays: octave * 12 + semitone - 1 (0x51 is 60).
int32_t MidiNoteOfByte(uint8_t noteByte);

// One tick's writes (tracks[0 .. count - 1]; tracks without a note byte are left out), sorted by
// the moment each starts (its Delay inside the tick, then its track), as text lines.
std::string WriteLogLines(const TrackParams* tracks, int32_t count, int64_t tick,
                          int32_t samplesPerTick, int32_t rate);
