// The machine played live: one instance with its own timing, note player and pitch scale, for
// the LV2 instrument, the web page and the C interface. Nothing is allocated after Create.
#pragma once

#include <cstdint>

#include "dsp/render_constants.h"
#include "host/host_types.h"
#include "player/note_player.h"

class Machine;

// Sample rates a live machine plays at, in Hz: from the engine's lowest to the highest any host
// runs at.
constexpr int32_t kLiveLowestRate = kLowestRate;
constexpr int32_t kLiveHighestRate = 768000;
// No ticks here. The stretch between two messages that play acts as one, every message enters
// it at offset 0, and the tick length is 0: whatever Delay byte is written, its countdown is
// Delay * 0 * 2 / 128 = 0, so a note starts at the frame of its message.
constexpr int32_t kLiveSamplesPerTick = 0;
// Messages one Render can take at their frames; Midi refuses more until the next Render.
constexpr int32_t kLiveQueueLength = 512;
// Frames rendered at a time where Render is given no output buffer.
constexpr int32_t kLiveScratchFrames = 256;

struct LiveMessage {
  int32_t offset;  // frames into the next Render
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
};

class LiveMachine {
 public:
  // A machine from CreateMachine at `sampleRate`, all 16 tracks in use, every global parameter
  // at its default; false for a rate outside kLiveLowestRate..kLiveHighestRate or when the
  // heap refuses (nothing is then held). With `soundControllers` false, controllers 70..75
  // are ignored: a front end whose controls are the parameters' only way in (so that what a
  // host saves is what plays) sets them through SetControl alone.
  bool Create(int32_t sampleRate, bool soundControllers = true);
  // Ends the machine; Create may follow. Harmless when Create failed or never ran.
  void Destroy();
  // A machine with no history in the same storage: no sounding voice, filters at rest, every
  // track free, channel levels and pedals as at Create, the global parameters at their
  // defaults, queued messages dropped.
  void Restart();

  // Global parameter 0..5 (Waveform .. Release), held to the parameter's range; it reaches
  // the machine with the next Render. Other indices are ignored.
  void SetControl(int32_t index, int32_t value);
  // A raw MIDI channel message, taken `offset` frames into the next Render (docs/midi.md says
  // what each does). Messages come in time order: one before the previous one's frame is taken
  // at that frame, one past the Render's end at its end. False when the queue is full: render
  // up to this message's frame and give it again at offset 0. Until then the renders keep the
  // queued messages past their end at their own frames, and the message given again is taken
  // where they stopped, even before messages queued for later frames.
  bool Midi(uint8_t status, uint8_t data1, uint8_t data2, int32_t offset);
  // Every held note ends with its release, as the host's stop button does; queued messages
  // are taken first.
  void StopAll();

  // `frames` output samples into `out`, each the machine's host-unit sample times `scale`
  // (1 for host units, 1 / kFullScale for +-1.0), taking the queued messages at their frames.
  // A null `out` renders the frames and drops them, so the machine's time still moves. True
  // when any voice sounded.
  bool Render(float* out, int32_t frames, float scale);

  // The machine's text for `value` of parameter `index` at this sample rate, or null where
  // the machine shows the plain number; valid until the next ValueText of any machine.
  const char* ValueText(int32_t index, int32_t value);
  int32_t SampleRate() const { return timing_.samplesPerSecond; }
  const NotePlayer& Player() const { return player_; }

 private:
  void Start();
  void HandOver();
  int32_t FramesToNextOff() const;
  void CountDownOffs(int32_t frames);
  void KeepMessagesPast(int32_t from, int32_t frames);
  void RenderPiece(float* out, int32_t frames, float scale, bool& sounding);
  void RenderSpan(float* out, int32_t frames, float scale, bool& sounding);

  Machine* machine_ = nullptr;
  HostTiming timing_{};  // the record the machine reads; owned here
  NotePlayer player_;    // holds the writes the machine has not received yet
  LiveMessage queue_[kLiveQueueLength];
  int32_t queued_ = 0;
  // A message was refused and its caller renders up to its frame before giving it again.
  bool refused_ = false;
  // Output frames until each track's waiting note off may reach the machine (0: none waits
  // on the count), so that a note that ended where it started sounds for a whole chunk.
  int32_t offDue_[kVoices];
  bool soundControllers_ = true;
  float scratch_[kLiveScratchFrames];
};
