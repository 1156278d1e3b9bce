// The C interface's live synths: the arguments checked, then handed to the live machine, which
// plays the notes and controllers at their frames; the output buffer a binding reads.
#include <cstdio>
#include <new>

#include "c_api/checks.h"
#include "c_api/problem.h"
#include "c_api/text_into.h"
#include "c_api/vornelle.h"
#include "dsp/render_constants.h"
#include "live/live_machine.h"
#include "player/midi_mapping.h"

namespace {

// Wraps a live machine and a fixed output buffer in one heap handle. Raw MIDI messages and the
// simpler note and controller calls all end in one queueing helper and wait there for the next
// render, while parameters, stop and reset go straight to the live machine. A render fills either
// the handle's own buffer in host units or the caller's buffer at unit scale. Each call goes
// through its checks in order and returns at the first failure, before the live machine is touched
// and with the problem text already set.
constexpr int32_t kMaxFrames = 4096;  // most output frames one render writes
constexpr float kHostUnits = 1.0f;    // the live machine's scale for samples in host units
// The live machine renders an int32 count at a time; the queued offsets all lie in the first
// piece (they are below kMaxFrames).
constexpr int64_t kRenderPiece = int64_t{1} << 30;
// The notes and controllers of the calls that take no channel go to the first MIDI channel.
constexpr uint8_t kFirstChannel = 0;

// A plain number's text: "-2147483648" and its terminator fit.
thread_local char numberText[12];

}  // namespace

struct VornelleSynth {
  // Needs a successful Create before use, and Destroy before the struct is deleted.
  LiveMachine live;
  // Lives inside the handle's own allocation, so its address stays fixed until the synth is
  // deleted. It takes 16384 bytes with 4-byte floats, which suits the heap better than a stack.
  float out[kMaxFrames];
};

namespace {

// A message checked by the caller, queued for the next render.
int32_t Queue(VornelleSynth* synth, int32_t status, int32_t data1, int32_t data2, int32_t offset) {
  // The casts lose nothing because the callers have bounded the status to one byte and the data to
  // 0..127. A false result means the queue is full and the caller has to send the message again.
  if (synth->live.Midi(static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                       static_cast<uint8_t>(data2), offset)) {
    return VORNELLE_OK;
  }
  return Refuse(VORNELLE_ERROR_FULL,
                "%d messages wait for the next render: render up to this one's frame, then "
                "give it again at offset 0",
                kLiveQueueLength);
}

}  // namespace

namespace {

// Shared by opening a synth and by vornelle_param_text, so a text can be asked for at exactly the
// rates a synth accepts.
int32_t CheckRate(int32_t sampleRate) {
  if (sampleRate >= kLiveLowestRate && sampleRate <= kLiveHighestRate) return VORNELLE_OK;
  return Refuse(VORNELLE_ERROR_ARGUMENT, "sample rate %d is outside %d..%d", sampleRate,
                kLiveLowestRate, kLiveHighestRate);
}

}  // namespace

VornelleSynth* vornelle_synth_open(int32_t sampleRate, int32_t* error) {
  const int32_t checked = CheckRate(sampleRate);
  if (checked != VORNELLE_OK) return FailOpen(error, checked);
  VornelleSynth* synth = new (std::nothrow) VornelleSynth{};
  // One branch serves both failures: Create is not reached when the allocation gave NULL, and
  // deleting NULL does nothing.
  if (synth == nullptr || !synth->live.Create(sampleRate)) {
    delete synth;
    return RefuseOpen(error, VORNELLE_ERROR_MEMORY,
                      "the synth could not be created (out of memory)");
  }
  return Opened(error, synth);
}

VornelleSynth* vornelle_create(int32_t sampleRate) {
  // The code is dropped here; the problem text still tells a refused rate from a full heap.
  return vornelle_synth_open(sampleRate, nullptr);
}

int32_t vornelle_reset(VornelleSynth* synth) {
  const int32_t checked = CheckHandle(synth, "synth");
  if (checked == VORNELLE_OK) synth->live.Restart();
  return checked;
}

void vornelle_destroy(VornelleSynth* synth) {
  // Tested directly and not with CheckHandle, so that freeing NULL leaves the problem text alone.
  if (synth == nullptr) return;
  // Must come before the delete, which releases the memory the live machine sits in.
  synth->live.Destroy();
  delete synth;
}

int32_t vornelle_set_param(VornelleSynth* synth, int32_t index, int32_t value) {
  int32_t checked = CheckHandle(synth, "synth");
  // Checks the index and then the value against that parameter's range, so SetControl never gets a
  // bad pair. The change does not pass through Queue and cannot return VORNELLE_ERROR_FULL.
  if (checked == VORNELLE_OK) checked = CheckParamValue(index, value);
  if (checked == VORNELLE_OK) synth->live.SetControl(index, value);
  return checked;
}

int32_t vornelle_midi(VornelleSynth* synth, int32_t status, int32_t data1, int32_t data2,
                      int32_t offset) {
  int32_t checked = CheckHandle(synth, "synth");
  if (checked == VORNELLE_OK) checked = CheckStatusByte(status);
  if (checked == VORNELLE_OK) checked = CheckDataByte(data1, "first data byte");
  if (checked == VORNELLE_OK) checked = CheckDataByte(data2, "second data byte");
  // The limit is the fixed buffer length, whatever the next render's length: 4095 is taken and
  // 4096 refused. vornelle_render_into relies on this to find all queued offsets in its first
  // piece. Testing `checked` first keeps an earlier refusal's text from being replaced.
  if (checked == VORNELLE_OK && (offset < 0 || offset >= kMaxFrames)) {
    checked = Refuse(VORNELLE_ERROR_ARGUMENT, "offset %d is outside 0..%d", offset, kMaxFrames - 1);
  }
  return checked == VORNELLE_OK ? Queue(synth, status, data1, data2, offset) : checked;
}

int32_t vornelle_note_on(VornelleSynth* synth, int32_t key, int32_t velocity) {
  int32_t checked = CheckHandle(synth, "synth");
  if (checked == VORNELLE_OK) checked = CheckDataByte(key, "key");
  if (checked == VORNELLE_OK) checked = CheckDataByte(velocity, "velocity");
  // The low four bits of a MIDI status byte carry the channel, so the channel is joined on with
  // OR. Velocity 0 is passed on unchanged, and MIDI reads such a note on as a note off.
  return checked == VORNELLE_OK ? Queue(synth, kNoteOnStatus | kFirstChannel, key, velocity, 0)
                                : checked;
}

int32_t vornelle_note_off(VornelleSynth* synth, int32_t key) {
  int32_t checked = CheckHandle(synth, "synth");
  if (checked == VORNELLE_OK) checked = CheckDataByte(key, "key");
  // The call has no release velocity to give, so the second data byte is 0.
  return checked == VORNELLE_OK ? Queue(synth, kNoteOffStatus | kFirstChannel, key, 0, 0) : checked;
}

int32_t vornelle_controller(VornelleSynth* synth, int32_t controller, int32_t value) {
  int32_t checked = CheckHandle(synth, "synth");
  if (checked == VORNELLE_OK) checked = CheckDataByte(controller, "controller");
  if (checked == VORNELLE_OK) checked = CheckDataByte(value, "controller value");
  return checked == VORNELLE_OK
             ? Queue(synth, kControllerStatus | kFirstChannel, controller, value, 0)
             : checked;
}

int32_t vornelle_stop_all(VornelleSynth* synth) {
  const int32_t checked = CheckHandle(synth, "synth");
  // Acts on the live machine directly, so it can be called even when the message queue is full.
  if (checked == VORNELLE_OK) synth->live.StopAll();
  return checked;
}

// The same constant sizes the buffer and bounds vornelle_render, so a binding can size its view
// from this.
int32_t vornelle_max_frames() { return kMaxFrames; }

int32_t vornelle_render(VornelleSynth* synth, int32_t frames) {
  const int32_t checked = CheckHandle(synth, "synth");
  if (checked != VORNELLE_OK) return checked;
  // Zero frames are refused here, unlike in vornelle_render_into.
  if (frames < 1 || frames > kMaxFrames) {
    return Refuse(VORNELLE_ERROR_ARGUMENT, "frames %d is outside 1..%d", frames, kMaxFrames);
  }
  // Writes from the start of the buffer each time, so copy a block out before rendering the next.
  // The result is 0 or 1, which cannot be confused with a negative code.
  return synth->live.Render(synth->out, frames, kHostUnits) ? 1 : 0;
}

int32_t vornelle_render_into(VornelleSynth* synth, float* out, int64_t frames) {
  int32_t checked = CheckHandle(synth, "synth");
  if (checked == VORNELLE_OK) checked = CheckOutput(out, frames);
  if (checked != VORNELLE_OK) return checked;
  bool sounding = false;
  // For 2^30 + 100 frames the loop runs twice, with n = 2^30 and then 100. With 0 frames it does
  // not run at all, so a NULL `out` is never touched and the result is 0.
  for (int64_t done = 0; done < frames; done += kRenderPiece) {
    const int64_t n = frames - done < kRenderPiece ? frames - done : kRenderPiece;
    // Render must stay on the left of the ||: with `sounding` first, every piece after the first
    // audible one would be skipped and its part of `out` left unwritten.
    sounding = synth->live.Render(out + done, static_cast<int32_t>(n), kUnitScale) || sounding;
  }
  return sounding ? 1 : 0;
}

const float* vornelle_output(const VornelleSynth* synth) {
  if (CheckHandle(synth, "synth") != VORNELLE_OK) return nullptr;
  return synth->out;
}

const char* vornelle_value_text(VornelleSynth* synth, int32_t index, int32_t value) {
  int32_t checked = CheckHandle(synth, "synth");
  if (checked == VORNELLE_OK) checked = CheckParamValue(index, value);
  // A pointer result cannot carry the code, so the reason is left in the problem text alone.
  if (checked != VORNELLE_OK) return nullptr;
  const char* text = synth->live.ValueText(index, value);
  if (text != nullptr) return text;
  // Where the machine has no text a host shows the plain number: so does the interface.
  std::snprintf(numberText, sizeof numberText, "%d", value);
  // This buffer belongs to the calling thread, and the next plain number on that thread overwrites
  // it.
  return numberText;
}

int32_t vornelle_value_text_into(VornelleSynth* synth, int32_t index, int32_t value, char* buffer,
                                 int32_t size) {
  int32_t checked = CheckHandle(synth, "synth");
  // A refusal by any of these checks leaves the buffer as it was; the empty string is written only
  // by TextInto, when the text does not fit.
  if (checked == VORNELLE_OK) checked = CheckTextBuffer(buffer, size);
  if (checked == VORNELLE_OK) checked = CheckParamValue(index, value);
  if (checked != VORNELLE_OK) return checked;
  return TextInto(index, value, synth->live.SampleRate(), buffer, size);
}

int32_t vornelle_param_text(int32_t index, int32_t value, int32_t sampleRate, char* buffer,
                            int32_t size) {
  int32_t checked = CheckTextBuffer(buffer, size);
  if (checked == VORNELLE_OK) checked = CheckParamValue(index, value);
  // With no synth to take a rate from, the caller's own must be checked before it reaches the
  // formatter.
  if (checked == VORNELLE_OK) checked = CheckRate(sampleRate);
  if (checked != VORNELLE_OK) return checked;
  // If value 40 falls back to the plain number, the length is 2 and 3 bytes are needed: size 3
  // returns 2, size 2 is refused.
  return TextInto(index, value, sampleRate, buffer, size);
}
