// Timed MIDI notes and controllers to the machine's parameter writes, one host tick at a time.
// Fixed arrays and no allocation: a real-time plug-in can drive it from its audio callback.
#pragma once

#include <cstdint>

#include "dsp/render_constants.h"
#include "host/host_types.h"

constexpr int32_t kMidiChannels = 16;
constexpr int32_t kMidiNotes = 128;
// Sound controllers 70..75 drive the six global parameters in their order.
constexpr int32_t kFirstSoundController = 70;
constexpr int32_t kVolumeController = 7;
constexpr int32_t kExpressionController = 11;
constexpr int32_t kSustainController = 64;
constexpr int32_t kAllSoundOffController = 120;
constexpr int32_t kResetControllersController = 121;
constexpr int32_t kAllNotesOffController = 123;
// General MIDI's channel volume before a song sets it; expression starts, and a reset of the
// controllers returns it, at its full 127.
constexpr uint8_t kGeneralMidiVolume = 100;
constexpr uint8_t kFullExpression = 127;

// What a raw channel message does to the player: nothing (a kind or controller it ignores, or
// a malformed message), changes only what later notes do (volume, expression), or changes
// what sounds from its own frame on (notes, pedal, the stops, the sound controllers).
enum class MessageEffect : uint8_t { kNone, kLater, kNow };
MessageEffect EffectOf(uint8_t status, uint8_t data1, uint8_t data2);
// The global parameter (0..5) that `controller` drives, or -1 for one outside 70..75.
int32_t SoundControllerParam(int32_t controller);

struct PlayerStats {
  int64_t played;      // note-ons written to a track
  int64_t skipped;     // note-ons outside the machine's note range
  int64_t stolen;      // sounding notes cut short because all tracks were busy
  int32_t peakTracks;  // most tracks held or written within one tick
};

enum class TrackState : uint8_t {
  kFree,
  kHeld,
  kEnding,  // its note ended in the tick it started in; the note off waits for the next tick
};

struct PlayerTrack {
  TrackState state;
  bool written;     // carries a write in the current tick (a track takes one per tick)
  bool sustained;   // held by the pedal: its note off came while the pedal was down
  uint8_t channel;  // the holder's MIDI channel and note
  uint8_t key;
  int64_t startOrder;  // event count when the held note started
  int64_t freedOrder;  // event count when the track was last freed
};

// Usage per tick: BeginTick(); then the tick's events in time order, each with its offset in
// output frames from the start of the tick; then copy `global` and `tracks` into the
// machine's blocks and call ApplyParameters.
struct NotePlayer {
  // `params` is the info record's table: six global parameters, then Note, Velocity, Delay.
  // Uses the first `tracksInUse` tracks (1..16); a tick is `tickLength` output frames (0 for
  // a live player, whose messages all act at their own frames). Every channel's volume
  // starts at `startVolume` (0..127) and its expression at 127; the two scale the velocity of
  // its notes.
  void Init(const ParameterSpec* const* params, int32_t tracksInUse, int32_t tickLength,
            uint8_t startVolume);

  // Every block back to its no-value markers; note offs that waited for this tick written
  // at its start.
  void BeginTick();
  // Every block back to its no-value markers, as BeginTick, while the note offs that wait
  // keep waiting: a live player hands each over when its note has sounded for a chunk.
  void ClearWrites();
  // Track `t`'s waiting note off written at the start of the next hand-over; nothing when
  // its note no longer waits (it was stolen since).
  void WriteWaitingOff(int32_t t);

  // A global parameter's value for this tick (index 0..5), e.g. the starting settings.
  void SetGlobal(int32_t index, uint8_t value);

  // Channel 0..15, key and velocity 0..127; velocity 0 is a note off. A note the pedal
  // holds, struck again, restarts on its own track.
  void NoteOn(int32_t channel, int32_t key, int32_t velocity, int64_t offset);
  // While the channel's pedal is down the note sounds on until the pedal is released.
  void NoteOff(int32_t channel, int32_t key, int64_t offset);
  // On `channel` (0..15): the sustain pedal (64: 64..127 down, 0..63 up, which ends the notes
  // it held), volume (7) and expression (11) for later note-ons, all sound off and all notes
  // off (120, 123: the channel's notes end, each fading with its release), reset all
  // controllers (121: the pedal up and expression back to 127; volume stays). On any channel,
  // controllers 70..75 set the global parameters, scaled onto each one's range; the last
  // value within a tick wins. Other controllers are ignored.
  void ControlChange(int32_t channel, int32_t controller, int32_t value, int64_t offset);
  // A raw channel message, `offset` frames into the tick: note off, note on or controller on
  // the status byte's channel. Other kinds, a status byte below 0x80 and data bytes of 0x80
  // or more are ignored.
  void Message(uint8_t status, uint8_t data1, uint8_t data2, int64_t offset);
  // Note off for every held note, as at the end of a song.
  void ReleaseAll(int64_t offset);

  // Whether a note off still waits for the next tick.
  bool OffsWaiting() const;
  int32_t HeldTracks() const;

  // This tick's writes, laid out as the machine's blocks.
  GlobalParams global;
  TrackParams tracks[kVoices];
  PlayerStats stats;

  ParameterSpec specs[kParamCount];
  PlayerTrack trackUse[kVoices];  // what each track holds and since when
  int32_t trackCount;
  int32_t samplesPerTick;
  int64_t order;
  struct Channel {
    bool pedal;          // sustain pedal down
    uint8_t volume;      // controller 7
    uint8_t expression;  // controller 11
  } channels[kMidiChannels];
  // Note offs still due from notes that were stolen, per channel and key: the next off of
  // that key belongs to the stolen note (offs end the oldest note of their key first).
  uint16_t orphanOffs[kMidiChannels][kMidiNotes];

 private:
  int32_t ChooseTrack() const;
  // The held note of channel and key that started first, among those the pedal does (or does
  // not) hold; -1 when there is none.
  int32_t OldestHeld(int32_t channel, int32_t key, bool sustained) const;
  // Ends a held note: at `offset`, or at the next tick when its note-on is this tick's write.
  void EndNote(int32_t t, int64_t offset);
  void WriteOff(int32_t t, int64_t offset);
  // The pedal of `channel` goes up: the notes it held end at `offset`.
  void PedalUp(int32_t channel, int64_t offset);
  void NoteTrackUse();
};
