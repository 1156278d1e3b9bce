// The LV2 instrument's audio work: control ports and MIDI events handed to the live machine.
#include "instrument.h"

#include "live/control_value.h"
#include "lv2/atom/util.h"
#include "player/midi_mapping.h"

namespace {
constexpr uint32_t kShortMessage = 3;  // status and two data bytes: every message that plays
// What an unconnected MIDI input reads: a sequence whose body holds no event.
const LV2_Atom_Sequence kNoEvents = {{sizeof(LV2_Atom_Sequence_Body), 0}, {0, 0}};
}  // namespace

bool Instrument::Create(int32_t sampleRate, LV2_URID midiEventType) {
  // The control ports are the parameters' only way in, so the state a host saves is what
  // plays: the sound controllers are the host's to map onto them.
  if (!live.Create(sampleRate, false)) return false;
  midiEvent = midiEventType;
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    controls[i] = nullptr;
    held[i] = kParamSpecs[i].defaultValue;
    sent[i] = kNotSent;
  }
  events = &kNoEvents;
  out = nullptr;
  volumePort = nullptr;
  levelPort = nullptr;
  activityPort = nullptr;
  volume.Init(sampleRate);
  meter.Init(sampleRate);
  notes = 0;
  settleVolume = true;
  return true;
}

void Instrument::Destroy() { live.Destroy(); }

void Instrument::Activate() {
  live.Restart();
  for (int32_t& v : sent) v = kNotSent;
  meter.Reset();
  notes = 0;
  settleVolume = true;
}

void Instrument::Run(uint32_t frames) {
  SendControls();
  uint32_t done = 0;  // frames of this run rendered so far
  LV2_ATOM_SEQUENCE_FOREACH(events, ev) {
    if (ev->body.type != midiEvent || ev->body.size != kShortMessage) continue;
    const uint8_t* m = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body));
    if ((m[0] & kStatusKindMask) == kNoteOnStatus && m[2] > 0) notes = (notes + 1) % kActivityWrap;
    // Events come in time order; one out of order or past the end is taken where we are.
    const int64_t t = ev->time.frames;
    const uint32_t at = t <= done ? done : (t >= frames ? frames : static_cast<uint32_t>(t));
    if (live.Midi(m[0], m[1], m[2], static_cast<int32_t>(at - done))) continue;
    // The queue is full: what it holds is rendered up to this event, which then goes first.
    live.Render(out == nullptr ? nullptr : out + done, static_cast<int32_t>(at - done),
                kOutputScale);
    done = at;
    live.Midi(m[0], m[1], m[2], 0);
  }
  live.Render(out == nullptr ? nullptr : out + done, static_cast<int32_t>(frames - done),
              kOutputScale);
  // At 0 dB and settled the samples stay exactly as the machine made them.
  volume.Process(out, static_cast<int32_t>(frames));
  meter.Process(out, static_cast<int32_t>(frames));
  if (levelPort != nullptr) *levelPort = static_cast<float>(meter.Db());
  if (activityPort != nullptr) *activityPort = static_cast<float>(notes);
}

void Instrument::Connect(uint32_t port, void* data) {
  if (port < kControlPorts) {
    controls[port] = static_cast<const float*>(data);
  } else if (port == kPortMidiIn) {
    events = data != nullptr ? static_cast<const LV2_Atom_Sequence*>(data) : &kNoEvents;
  } else if (port == kPortOut) {
    out = static_cast<float*>(data);
  } else if (port == kPortVolume) {
    volumePort = static_cast<const float*>(data);
  } else if (port == kPortLevel) {
    levelPort = static_cast<float*>(data);
  } else if (port == kPortActivity) {
    activityPort = static_cast<float*>(data);
  }
}

// Control ports hold one value for the whole run; only a changed value reaches the machine,
// so the wave is regenerated only when Waveform, Strength or Lowpass really moves.
void Instrument::SendControls() {
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    if (controls[i] != nullptr) held[i] = ControlValue(*controls[i], kParamSpecs[i], held[i]);
    const int32_t v = held[i];
    if (v == sent[i]) continue;
    live.SetControl(static_cast<int32_t>(i), v);
    sent[i] = v;
  }
  if (volumePort != nullptr) volume.Set(*volumePort);
  if (settleVolume) volume.Settle();
  settleVolume = false;
}
