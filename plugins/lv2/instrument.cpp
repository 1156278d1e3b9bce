// The LV2 instrument's audio work: control ports and MIDI into machine writes, and renders.
#include "instrument.h"

#include <new>

#include "control_value.h"
#include "dsp/render_constants.h"
#include "exports/exports.h"
#include "live/live_play.h"
#include "lv2/atom/util.h"
#include "lv2/midi/midi.h"
#include "machine/machine.h"

namespace {
constexpr uint32_t kShortMessage = 3;  // status and two data bytes: every message that plays
// What an unconnected MIDI input reads: a sequence whose body holds no event.
const LV2_Atom_Sequence kNoEvents = {{sizeof(LV2_Atom_Sequence_Body), 0}, {0, 0}};
}  // namespace

bool Instrument::Create(int32_t sampleRate, LV2_URID midiEventType) {
  machine = static_cast<Machine*>(CreateMachine());
  if (machine == nullptr) return false;
  timing = HostTiming{0, 0, sampleRate, kSamplesPerTick};
  midiEvent = midiEventType;
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    controls[i] = nullptr;
    held[i] = kParamSpecs[i].defaultValue;
  }
  events = &kNoEvents;
  out = nullptr;
  Activate();
  return true;
}

void Instrument::Destroy() {
  machine->Destroy(kDestroyFree);
  machine = nullptr;
}

void Instrument::Activate() {
  // Destroy without bit 0 ends the object and keeps its storage for the fresh one.
  machine->Destroy(0);
  new (static_cast<void*>(machine)) Machine();
  StartLivePlay(*machine, timing, player);
  for (int32_t& v : sent) v = kNotSent;
}

void Instrument::Run(uint32_t frames) {
  done = 0;
  SendControls();
  LV2_ATOM_SEQUENCE_FOREACH(events, ev) {
    if (ev->body.type != midiEvent) continue;
    const uint8_t* message = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body));
    // Only a message that plays splits the render: the rest leave the sound as it would be.
    if (!Plays(message, ev->body.size)) continue;
    // Events come in time order; one out of order or past the end is taken where we are.
    const int64_t t = ev->time.frames;
    RenderTo(t <= done ? done : (t >= frames ? frames : static_cast<uint32_t>(t)));
    Midi(message);
  }
  RenderTo(frames);
}

void Instrument::Connect(uint32_t port, void* data) {
  if (port < kControlPorts) {
    controls[port] = static_cast<const float*>(data);
  } else if (port == kPortMidiIn) {
    events = data != nullptr ? static_cast<const LV2_Atom_Sequence*>(data) : &kNoEvents;
  } else if (port == kPortOut) {
    out = static_cast<float*>(data);
  }
}

// Control ports hold one value for the whole run; only a changed value reaches the machine,
// so the wave is regenerated only when Waveform, Strength or Lowpass really moves.
void Instrument::SendControls() {
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    const ParameterSpec& param = kParamSpecs[i];
    if (controls[i] != nullptr) held[i] = ControlValue(*controls[i], param, held[i]);
    const int32_t v = held[i];
    if (v == sent[i]) continue;
    player.SetGlobal(static_cast<int32_t>(i), static_cast<uint8_t>(v));
    sent[i] = v;
  }
}

bool Instrument::Plays(const uint8_t* message, uint32_t size) {
  if (size != kShortMessage || (message[1] | message[2]) & 0x80) return false;
  switch (message[0] & 0xF0) {
    case LV2_MIDI_MSG_NOTE_ON:
    case LV2_MIDI_MSG_NOTE_OFF:
      return true;
    case LV2_MIDI_MSG_CONTROLLER:
      return message[1] == LV2_MIDI_CTL_ALL_NOTES_OFF ||
             message[1] == LV2_MIDI_CTL_ALL_SOUNDS_OFF || message[1] == LV2_MIDI_CTL_SUSTAIN;
    default:
      return false;
  }
}

void Instrument::Midi(const uint8_t* message) {
  const int32_t channel = message[0] & 0x0F;
  switch (message[0] & 0xF0) {
    case LV2_MIDI_MSG_NOTE_ON:
      player.NoteOn(channel, message[1], message[2], 0);
      break;
    case LV2_MIDI_MSG_NOTE_OFF:
      player.NoteOff(channel, message[1], 0);
      break;
    case LV2_MIDI_MSG_CONTROLLER:
      if (message[1] == LV2_MIDI_CTL_SUSTAIN) {
        player.ControlChange(channel, message[1], message[2], 0);
        break;
      }
      [[fallthrough]];
    default:
      // All notes off, all sound off: every held note ends; events later in the same frame
      // still play.
      StopLivePlay(player, *machine);
      break;
  }
}

void Instrument::RenderTo(uint32_t end) {
  while (done < end) {
    const int32_t n = NextRenderFrames(player, *machine, static_cast<int32_t>(end - done));
    const uint32_t stop = done + static_cast<uint32_t>(n);
    if (out != nullptr) {
      float* block = out + done;
      machine->Render(block, n, 0);
      for (int32_t i = 0; i < n; ++i) block[i] *= kOutputScale;
    } else {
      Discard(n);
    }
    done = stop;
  }
}

// With no output connected the frames are still rendered, so voices, envelopes and filters move
// on as the host's time does, and then dropped.
void Instrument::Discard(int32_t frames) {
  constexpr int32_t kPiece = static_cast<int32_t>(kScratchFrames);
  for (int32_t left = frames; left > 0; left -= kPiece) {
    machine->Render(scratch, left < kPiece ? left : kPiece, 0);
  }
}
