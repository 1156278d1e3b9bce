// MIDI values as the machine's parameter bytes: note numbers, velocities, positions inside a
// tick and controller values. Shared by every player of the machine (renderer, plug-ins).
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "machine/param_table.h"

constexpr int32_t kMidiDataMax = 127;  // largest MIDI data byte (note, velocity, controller)
constexpr int32_t kSemitonesPerOctave = 12;

// Channel message kinds: a status byte's high nibble, its channel in the low one. A status
// byte has its top bit set, a data byte has it clear.
constexpr uint8_t kStatusBit = 0x80;
constexpr uint8_t kStatusKindMask = 0xF0;
constexpr uint8_t kChannelMask = 0x0F;
constexpr uint8_t kNoteOffStatus = 0x80;
constexpr uint8_t kNoteOnStatus = 0x90;
constexpr uint8_t kKeyPressureStatus = 0xA0;
constexpr uint8_t kControllerStatus = 0xB0;
constexpr uint8_t kProgramChangeStatus = 0xC0;
constexpr uint8_t kChannelPressureStatus = 0xD0;
constexpr uint8_t kPitchBendStatus = 0xE0;

// The note byte for MIDI note m: octave m / 12 in the high nibble, semitone m % 12 + 1 (1 = C)
// in the low one. MIDI 57 becomes 0x4A, the machine's 220 Hz; MIDI 69 becomes 0x5A, 440 Hz.
// Notes 120 and above give octave 10, which no machine note byte reaches (see NoteInRange).
uint8_t NoteByte(int32_t midiNote);

// Whether a note byte lies within the Note parameter's range (C-0 to B-9 on this machine).
bool NoteInRange(uint8_t noteByte, const ParameterSpec& noteParam);

// MIDI velocity 1..127 onto 1..velocityParam.maxValue, a straight line through both ends,
// rounded to the nearest byte (halves up). Velocity 0 is a note off and never reaches this.
uint8_t VelocityByte(int32_t midiVelocity, const ParameterSpec& velocityParam);

// The Delay byte for a note `offset` output frames after the start of its tick:
// floor(offset * 128 / samplesPerTick), held inside 0..delayParam.maxValue.
uint8_t DelayByte(int64_t offset, int32_t samplesPerTick, const ParameterSpec& delayParam);

// A note-on's velocity under its channel's volume and expression (controllers 7 and 11):
// v * (volume / 127) * (expression / 127), rounded to the nearest integer, at least 1.
int32_t ChannelVelocity(int32_t velocity, int32_t volume, int32_t expression);

// Controller value 0..127 onto the parameter's whole range, min + value * (max - min) / 127
// rounded to the nearest byte (halves up): 0 gives min, 127 gives max.
uint8_t ControllerByte(int32_t value, const ParameterSpec& param);
