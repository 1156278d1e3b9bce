// The machine played live: rates it starts at, messages taken at their frames, the queue, the
// stop, a restart, the output scale, and each instance's own pitch whatever rate others run at.
#include "live/live_machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "dsp/render_constants.h"
#include "exports/exports.h"
#include "machine/machine.h"
#include "machine/param_table.h"
#include "player/midi_mapping.h"

namespace {

constexpr int32_t kRate = 48000;
constexpr int32_t kBlock = 512;
constexpr uint8_t kA4 = 69;  // 440 Hz
constexpr uint8_t kNoteOn = kNoteOnStatus;
constexpr uint8_t kNoteOff = kNoteOffStatus;
constexpr uint8_t kCc = kControllerStatus;
// Near a sine (Lowpass 2 leaves the fundamental, Shape 6 folds it only a little), so upward
// zero crossings give the pitch; Decay 128 holds the level.
constexpr int32_t kSine[kGlobalParamCount] = {0, 0, 2, 6, 128, 64};

struct Msg {
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
  int32_t offset;
};

// A live machine that is destroyed with the test.
struct Live {
  explicit Live(int32_t rate = kRate) {
    created = machine.Create(rate);
    for (int32_t i = 0; created && i < kGlobalParamCount; ++i) machine.SetControl(i, kSine[i]);
  }
  ~Live() { machine.Destroy(); }
  std::vector<float> Render(int32_t frames, float scale = 1.0f) {
    std::vector<float> out(static_cast<size_t>(frames));
    machine.Render(out.data(), frames, scale);
    return out;
  }
  void Send(const std::vector<Msg>& messages) {
    for (const Msg& m : messages) EXPECT_TRUE(machine.Midi(m.status, m.data1, m.data2, m.offset));
  }
  // `frames` in separate renders: each piece's frames, then its messages at the next start.
  std::vector<float> RenderSplit(const std::vector<std::pair<int32_t, std::vector<Msg>>>& split,
                                 int32_t frames) {
    std::vector<float> out;
    for (const auto& [length, messages] : split) {
      const std::vector<float> piece = Render(length);
      out.insert(out.end(), piece.begin(), piece.end());
      Send(messages);
    }
    const std::vector<float> rest = Render(frames - static_cast<int32_t>(out.size()));
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  }
  LiveMachine machine;
  bool created;
};

// The pitch of `x` at `rate` from its upward zero crossings, interpolated between samples.
double Pitch(const std::vector<float>& x, int32_t rate) {
  double first = -1.0;
  double last = -1.0;
  int32_t periods = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    if (!(x[i - 1] < 0.0f && x[i] >= 0.0f)) continue;
    const double t = static_cast<double>(i) - 1.0 + x[i - 1] / (x[i - 1] - x[i]);
    if (first < 0.0) {
      first = t;
    } else {
      ++periods;
    }
    last = t;
  }
  return periods > 0 ? periods / ((last - first) / rate) : 0.0;
}

TEST(LiveMachineCreate, TakesTheRatesHostsRunAt) {
  const struct {
    int32_t rate;
    bool created;
  } rows[] = {
      {kLiveLowestRate, true},
      {kLiveHighestRate, true},
      {44100, true},
      {kLiveLowestRate - 1, false},
      {kLiveHighestRate + 1, false},
      {0, false},
      {-48000, false},
  };
  for (const auto& r : rows) {
    LiveMachine live;
    EXPECT_EQ(live.Create(r.rate), r.created) << r.rate;
    if (r.created) {
      EXPECT_EQ(live.SampleRate(), r.rate);
    }
    live.Destroy();
    live.Destroy();  // harmless, as after a refused Create
  }
}

// A message queued at a frame acts exactly as if the render had stopped there and the message
// had come before the rest: the same samples, bit for bit. Messages that change only later
// notes do not split the render.
TEST(LiveMachineMessages, EachIsTakenAtItsFrame) {
  const struct {
    const char* why;
    std::vector<Msg> queued;  // sent before one render of kBlock frames
    // The same as separate renders: frames to render, then the messages at their start.
    std::vector<std::pair<int32_t, std::vector<Msg>>> split;
  } rows[] = {
      {"a note at the start", {{kNoteOn, kA4, 100, 0}}, {{0, {{kNoteOn, kA4, 100, 0}}}}},
      {"a note one frame in", {{kNoteOn, kA4, 100, 1}}, {{1, {{kNoteOn, kA4, 100, 0}}}}},
      {"a note off a chunk and a bit after its note",
       {{kNoteOn, kA4, 100, 3}, {kNoteOff, kA4, 0, 13}},
       {{3, {{kNoteOn, kA4, 100, 0}}}, {10, {{kNoteOff, kA4, 0, 0}}}}},
      {"a note on the last frame",
       {{kNoteOn, 76, 100, 0}, {kNoteOn, kA4, 100, 511}},
       {{0, {{kNoteOn, 76, 100, 0}}}, {511, {{kNoteOn, kA4, 100, 0}}}}},
      {"a note one frame before the start is taken at the start",
       {{kNoteOn, kA4, 100, -1}},
       {{0, {{kNoteOn, kA4, 100, 0}}}}},
      {"a note at the render's length waits for the end",
       {{kNoteOn, 76, 100, 0}, {kNoteOn, kA4, 100, kBlock}},
       {{0, {{kNoteOn, 76, 100, 0}}}, {kBlock, {{kNoteOn, kA4, 100, 0}}}}},
      {"a note past the end waits for the end",
       {{kNoteOn, 76, 100, 0}, {kNoteOn, kA4, 100, 900}},
       {{0, {{kNoteOn, 76, 100, 0}}}, {kBlock, {{kNoteOn, kA4, 100, 0}}}}},
      {"a message before the previous one's frame is taken at that frame",
       {{kNoteOn, kA4, 100, 300}, {kNoteOn, 76, 100, 200}},
       {{300, {{kNoteOn, kA4, 100, 0}, {kNoteOn, 76, 100, 0}}}}},
      {"a note given after a later volume change is taken at that change's frame, not earlier",
       {{kCc, 7, 64, 300}, {kNoteOn, kA4, 100, 200}},
       {{300, {{kCc, 7, 64, 0}, {kNoteOn, kA4, 100, 0}}}}},
      {"the pedal and a sound controller split too",
       {{kNoteOn, kA4, 100, 0},
        {kCc, 64, 127, 40},
        {kNoteOff, kA4, 0, 80},
        {kCc, 64, 0, 120},
        {kCc, 73, 100, 333}},
       {{0, {{kNoteOn, kA4, 100, 0}}},
        {40, {{kCc, 64, 127, 0}}},
        {40, {{kNoteOff, kA4, 0, 0}}},
        {40, {{kCc, 64, 0, 0}}},
        {213, {{kCc, 73, 100, 0}}}}},
      {"volume at its start value changes nothing, not even where the render splits",
       {{kNoteOn, kA4, 127, 0}, {kCc, 7, 127, 101}, {kCc, 11, 127, 203}},
       {{0, {{kNoteOn, kA4, 127, 0}}}}},
      {"messages the machine ignores change nothing",
       {{kNoteOn, kA4, 127, 0},
        {0xE0, 0, 64, 101},
        {0xC0, 5, 0, 150},
        {kCc, 1, 90, 170},
        {kNoteOff, 0x80, 0, 200},
        {0x45, 10, 10, 250}},
       {{0, {{kNoteOn, kA4, 127, 0}}}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    Live queued;
    Live split;
    ASSERT_TRUE(queued.created && split.created);
    queued.Send(r.queued);
    const std::vector<float> a = queued.Render(kBlock);
    const std::vector<float> b = split.RenderSplit(r.split, kBlock);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "frame " << i;
    // The rows play something, so an equality of silences proves nothing.
    float peak = 0.0f;
    for (float x : a) peak = std::fmax(peak, std::fabs(x));
    EXPECT_GT(peak, 100.0f);
  }
}

TEST(LiveMachineMessages, ANoteIsSilentUntilItsFrame) {
  Live live;
  ASSERT_TRUE(live.created);
  live.Send({{kNoteOn, kA4, 127, 300}});
  const std::vector<float> out = live.Render(kBlock);
  for (int32_t i = 0; i < 300; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_NE(out[305], 0.0f);
}

// The queue holds kLiveQueueLength messages for a render; a message the player ignores takes
// no place in it, and one at the start of a render with nothing before it is taken at once.
TEST(LiveMachineMessages, TheQueueRefusesWhenFullUntilTheNextRender) {
  Live live;
  ASSERT_TRUE(live.created);
  for (int32_t i = 0; i < kLiveQueueLength; ++i) {
    ASSERT_TRUE(live.machine.Midi(kNoteOn, static_cast<uint8_t>(40 + i % 40), 100, 1 + i % 500));
  }
  EXPECT_FALSE(live.machine.Midi(kNoteOff, 40, 0, 501));
  EXPECT_TRUE(live.machine.Midi(0xE0, 0, 64, 502)) << "ignored, so never refused";
  live.Render(kBlock);
  for (int32_t i = 0; i < 2 * kLiveQueueLength; ++i) {
    ASSERT_TRUE(live.machine.Midi(kNoteOff, 41, 0, 0)) << "taken at once, never queued " << i;
  }
  EXPECT_TRUE(live.machine.Midi(kNoteOff, 40, 0, 10));
}

// A front end's events, each at its frame within one run of `frames`, given as the LV2
// instrument gives them and as the C interface tells its callers to: an event the full queue
// refuses waits while the run renders up to its frame, then goes again at offset 0.
std::vector<float> DeliverAsAFrontEnd(LiveMachine& live, const std::vector<Msg>& events,
                                      int32_t frames) {
  std::vector<float> out(static_cast<size_t>(frames));
  int32_t done = 0;
  for (const Msg& m : events) {
    const int32_t at = m.offset <= done ? done : (m.offset >= frames ? frames : m.offset);
    if (live.Midi(m.status, m.data1, m.data2, at - done)) continue;
    live.Render(out.data() + done, at - done, 1.0f);
    done = at;
    EXPECT_TRUE(live.Midi(m.status, m.data1, m.data2, 0)) << "given again at " << at;
  }
  live.Render(out.data() + done, frames - done, 1.0f);
  return out;
}

// `count` note-ons at `frame`, spread over the channels and 40 keys, as a host's burst is.
std::vector<Msg> Burst(int32_t count, int32_t frame) {
  std::vector<Msg> notes;
  for (int32_t i = 0; i < count; ++i) {
    notes.push_back(
        {static_cast<uint8_t>(kNoteOn | (i % 16)), static_cast<uint8_t>(40 + i % 40), 100, frame});
  }
  return notes;
}

std::vector<Msg> Joined(std::vector<Msg> a, const std::vector<Msg>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// lv2-full-queue-early-notes: with the queue full, an event earlier than those waiting made
// them sound at its frame. Each waiting event keeps its own frame; the late one is taken where
// the run stopped for it, as if it had come in time order.
TEST(LiveMachineQueue, AFullQueueKeepsTheWaitingNotesAtTheirFrames) {
  constexpr int32_t kRun = 4096;
  constexpr int32_t kBurstFrame = 1000;
  const Msg lateOff = {kNoteOff, 100, 0, 10};  // a key nothing plays
  const Msg lateOn = {kNoteOn, 76, 100, 10};
  const struct {
    const char* why;
    std::vector<Msg> events;  // in the order the front end gives them
    // The same as separate renders: frames to render, then the messages at their start.
    std::vector<std::pair<int32_t, std::vector<Msg>>> split;
    int32_t firstSound;  // the first frame that may sound
  } rows[] = {
      {"a whole queue, then a note off before it",
       Joined(Burst(kLiveQueueLength, kBurstFrame), {lateOff}),
       {{kBurstFrame, Burst(kLiveQueueLength, 0)}},
       kBurstFrame},
      {"a whole queue, then a note before it: that note sounds from its own frame",
       Joined(Burst(kLiveQueueLength, kBurstFrame), {lateOn}),
       {{10, {{kNoteOn, 76, 100, 0}}}, {kBurstFrame - 10, Burst(kLiveQueueLength, 0)}},
       10},
      {"a whole queue, then two events before it, each at its own frame",
       Joined(Burst(kLiveQueueLength, kBurstFrame), {lateOn, {kNoteOff, 76, 0, 300}}),
       {{10, {{kNoteOn, 76, 100, 0}}},
        {290, {{kNoteOff, 76, 0, 0}}},
        {kBurstFrame - 300, Burst(kLiveQueueLength, 0)}},
       10},
      {"one event more than the queue holds, at the same frame: the rest go at once after",
       Joined(Burst(kLiveQueueLength + 1, kBurstFrame), {lateOff}),
       {{kBurstFrame, Burst(kLiveQueueLength + 1, 0)}},
       kBurstFrame},
      {"one event fewer, then a note off before it: no refusal, the off waits for the burst",
       Joined(Burst(kLiveQueueLength - 1, kBurstFrame), {lateOff}),
       {{kBurstFrame, Joined(Burst(kLiveQueueLength - 1, 0), {{kNoteOff, 100, 0, 0}})}},
       kBurstFrame},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    Live given;
    Live split;
    ASSERT_TRUE(given.created && split.created);
    const std::vector<float> a = DeliverAsAFrontEnd(given.machine, r.events, kRun);
    const std::vector<float> b = split.RenderSplit(r.split, kRun);
    int32_t first = kRun;
    for (int32_t i = kRun - 1; i >= 0; --i) {
      if (a[static_cast<size_t>(i)] != 0.0f) first = i;
    }
    EXPECT_GE(first, r.firstSound);
    EXPECT_LT(first, kBurstFrame + kChunkFrames) << "the burst sounds";
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "frame " << i;
  }
}

// A note that starts and ends at one frame gets its note off one chunk later, so that it
// sounds; a message that splits the render within that chunk (a pedal of another channel)
// must not hand the off over early. Every gap plays the note as it plays alone: a render split
// off the chunk grid rounds a few samples differently (by well under 0.01 host units), an off
// handed over early loses most of the note.
TEST(LiveMachineShortNote, SoundsForAWholeChunkWhateverFollowsIt) {
  constexpr int32_t kNoteFrame = 40;
  constexpr float kRounding = 0.01f;  // host units
  const std::vector<Msg> note = {{kNoteOn, kA4, 127, kNoteFrame}, {kNoteOff, kA4, 0, kNoteFrame}};
  const auto energy = [](const std::vector<float>& x) {
    double e = 0.0;
    for (float v : x) e += static_cast<double>(v) * v;
    return e;
  };
  Live alone;
  ASSERT_TRUE(alone.created);
  alone.Send(note);
  const std::vector<float> expected = alone.Render(kBlock);
  // A chunk of a full-velocity note and its release hold about 3e8; cut after one frame, 8e6.
  EXPECT_GT(energy(expected), 1e8);
  for (int32_t gap : {0, 1, 3, 7, 8, 20}) {
    SCOPED_TRACE("a channel-2 pedal " + std::to_string(gap) + " frames after the note");
    Live live;
    live.Send(note);
    live.Send({{kCc | 1, 64, 127, kNoteFrame + gap}});
    const std::vector<float> out = live.Render(kBlock);
    EXPECT_NEAR(energy(out), energy(expected), energy(expected) * 1e-6);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], expected[i], kRounding) << i;
  }
}

// A control is held to its parameter's range: both ends taken, one past each held at it; an
// index outside 0..5 changes nothing. A render of fewer than no frames renders none.
TEST(LiveMachineControls, AreHeldToTheirRanges) {
  for (int32_t i = 0; i < kGlobalParamCount; ++i) {
    const ParameterSpec& p = kParamSpecs[i];
    SCOPED_TRACE(p.name);
    const struct {
      int32_t given;
      int32_t taken;
    } rows[] = {{p.minValue, p.minValue},
                {p.maxValue, p.maxValue},
                {p.minValue - 1, p.minValue},
                {p.maxValue + 1, p.maxValue}};
    for (const auto& r : rows) {
      LiveMachine live;
      ASSERT_TRUE(live.Create(kRate));
      live.SetControl(i, r.given);
      EXPECT_EQ(live.Player().global.*kGlobalFields[i], r.taken) << r.given;
      live.Destroy();
    }
  }
  for (int32_t index : {-1, kGlobalParamCount}) {
    LiveMachine live;
    ASSERT_TRUE(live.Create(kRate));
    const GlobalParams before = live.Player().global;
    live.SetControl(index, 5);
    EXPECT_EQ(std::memcmp(&before, &live.Player().global, sizeof before), 0) << index;
    float out = 1.0f;
    EXPECT_FALSE(live.Render(&out, -1, 1.0f));
    EXPECT_EQ(out, 1.0f) << "nothing written";
    live.Destroy();
  }
}

// Controllers 70..75 set the parameters, unless the front end keeps them to its controls.
TEST(LiveMachineMessages, SoundControllersReachTheParametersWhereAllowed) {
  const auto play = [](bool soundControllers, bool send) {
    LiveMachine live;
    EXPECT_TRUE(live.Create(kRate, soundControllers));
    live.Midi(kNoteOn, kA4, 127, 0);
    if (send) live.Midi(kCc, 73, 127, 100);  // Shape to its top
    std::vector<float> out(kBlock);
    live.Render(out.data(), kBlock, 1.0f);
    live.Destroy();
    return out;
  };
  EXPECT_NE(play(true, true), play(true, false));
  EXPECT_EQ(play(false, true), play(false, false));
  EXPECT_EQ(play(false, false), play(true, false));
}

// Volume starts at 127 live: a note plays as loud as it did before channel volume counted,
// and a lower volume plays it quieter.
TEST(LiveMachineMessages, VolumeStartsAtItsTopAndScalesLaterNotes) {
  // The held level, once the quickest decay has reached the velocity's target.
  const auto peak = [](const std::vector<Msg>& before) {
    Live live;
    live.machine.SetControl(kParamDecay, 0);
    live.Send(before);
    live.Send({{kNoteOn, kA4, 100, 0}});
    live.Render(kRate / 10);
    float p = 0.0f;
    for (float x : live.Render(kBlock)) p = std::fmax(p, std::fabs(x));
    return p;
  };
  const float plain = peak({});
  EXPECT_EQ(peak({{kCc, 7, 127, 0}}), plain);
  EXPECT_EQ(peak({{kCc, 7, 127, 0}, {kCc, 11, 127, 0}}), plain);
  EXPECT_LT(peak({{kCc, 7, 64, 0}}), 0.6f * plain);
  EXPECT_LT(peak({{kCc, 11, 64, 0}}), 0.6f * plain);
  EXPECT_EQ(peak({{
                      kCc,
                      7,
                      64,
                      0,
                  },
                  {kCc | 1, 7, 127, 0}}),
            peak({{kCc, 7, 64, 0}}))
      << "another channel's volume leaves channel 1's alone";
}

// The stop ends every note, those the pedal holds among them, and a note still queued: none
// sounds once the quickest release has run.
TEST(LiveMachineStop, StopAllReleasesEveryNoteAndWhatIsQueued) {
  Live live;
  ASSERT_TRUE(live.created);
  live.machine.SetControl(kParamRelease, 0);
  live.Send({{kNoteOn, kA4, 127, 0}, {kCc | 3, 64, 127, 0}, {kNoteOn | 3, 60, 127, 0}});
  live.Render(1000);
  live.Send({{kNoteOff | 3, 60, 0, 0}, {kNoteOn | 5, 64, 127, 200}});
  live.machine.StopAll();
  EXPECT_EQ(live.machine.Player().HeldTracks(), 0);
  live.Render(kRate / 10);
  float peak = 0.0f;
  for (float x : live.Render(kBlock)) peak = std::fmax(peak, std::fabs(x));
  EXPECT_LT(peak, 1.0f);
}

// A restart leaves no trace of what was played: the same notes then give the same samples as
// on a fresh machine.
TEST(LiveMachineRestart, PlaysAsAFreshMachine) {
  const std::vector<Msg> notes = {
      {kNoteOn, kA4, 100, 5}, {kNoteOn, 64, 90, 77}, {kNoteOff, kA4, 0, 300}};
  Live fresh;
  fresh.Send(notes);
  const std::vector<float> expected = fresh.Render(kBlock);

  Live used;
  used.machine.SetControl(kParamWaveform, 77);
  used.Send({{kCc, 7, 20, 0}, {kCc, 64, 127, 0}, {kNoteOn, 50, 127, 0}, {kCc, 70, 5, 0}});
  used.Render(1000);
  used.Send({{kNoteOn, 52, 127, 10}});  // left in the queue
  used.machine.Restart();
  for (int32_t i = 0; i < kGlobalParamCount; ++i) used.machine.SetControl(i, kSine[i]);
  used.Send(notes);
  EXPECT_EQ(used.Render(kBlock), expected);
}

// Rendering with no output moves the machine's time on as rendering into a buffer does; the
// scale multiplies each host-unit sample.
TEST(LiveMachineRender, NoOutputStillMovesTimeAndTheScaleMultiplies) {
  Live buffered;
  Live dropped;
  Live scaled;
  for (Live* l : {&buffered, &dropped, &scaled}) l->Send({{kNoteOn, kA4, 100, 0}});
  const std::vector<float> whole = buffered.Render(3 * kBlock + 7);
  dropped.machine.Render(nullptr, 2 * kBlock + 3, 1.0f);
  const std::vector<float> tail = dropped.Render(kBlock + 4);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), whole.end() - (kBlock + 4)));
  const std::vector<float> out = scaled.Render(3 * kBlock + 7, 1.0f / kFullScale);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], whole[i] * (1.0f / kFullScale)) << i;
}

// Each live machine keeps the pitch of its own rate, while another plays at another rate, after
// another starts, and after the other's end: its samples are those it plays alone. The host's
// machines still share one value, which no live machine writes.
TEST(LiveMachinePitch, EachInstanceKeepsItsOwnRatesPitch) {
  constexpr int32_t kMeasureFrames = 24000;
  constexpr int32_t kRates[] = {44100, 48000, 96000};
  // A4 on a machine at each rate with no other machine in the process.
  std::vector<std::vector<float>> alone;
  for (int32_t rate : kRates) {
    Live solo(rate);
    solo.Send({{kNoteOn, kA4, 127, 0}});
    alone.push_back(solo.Render(4 * kMeasureFrames));
    // 440 Hz within half a per cent (the zero crossings measure a little high): the next
    // semitone is 6 % away, and a pitch taken from another rate 8 % or more.
    EXPECT_NEAR(Pitch(alone.back(), rate), 440.0, 440.0 * 0.005) << rate;
  }
  const auto part = [&](int32_t which, int32_t from, int32_t frames) {
    const auto begin = alone[which].begin() + from;
    return std::vector<float>(begin, begin + frames);
  };

  auto a = std::make_unique<Live>(kRates[0]);
  auto b = std::make_unique<Live>(kRates[1]);
  a->Send({{kNoteOn, kA4, 127, 0}});
  b->Send({{kNoteOn, kA4, 127, 0}});
  // Played side by side, block by block.
  std::vector<float> outA;
  std::vector<float> outB;
  for (int32_t done = 0; done < kMeasureFrames; done += kBlock) {
    const std::vector<float> x = a->Render(kBlock);
    const std::vector<float> y = b->Render(kBlock);
    outA.insert(outA.end(), x.begin(), x.end());
    outB.insert(outB.end(), y.begin(), y.end());
  }
  const int32_t played = static_cast<int32_t>(outA.size());
  EXPECT_EQ(outA, part(0, 0, played));
  EXPECT_EQ(outB, part(1, 0, played));
  {
    // A third starts while the first plays; then the second and third end.
    Live c(kRates[2]);
    c.Send({{kNoteOn, kA4, 127, 0}});
    EXPECT_EQ(c.Render(kMeasureFrames), part(2, 0, kMeasureFrames));
    EXPECT_EQ(a->Render(kMeasureFrames), part(0, played, kMeasureFrames));
  }
  b.reset();
  const std::vector<float> late = a->Render(kMeasureFrames);
  EXPECT_EQ(late, part(0, played + kMeasureFrames, kMeasureFrames));
  EXPECT_NEAR(Pitch(late, kRates[0]), 440.0, 440.0 * 0.005);

  // The host's machine sets the shared value; a live machine started after it leaves it.
  HostTiming timing{0, 0, 22050, 1000};
  Machine* host = static_cast<Machine*>(CreateMachine());
  ASSERT_NE(host, nullptr);
  host->timing = &timing;
  host->Initialise(0);
  Live d(192000);
  d.machine.Restart();
  EXPECT_EQ(phaseScale.load(), 4294967296.0 / 44100.0);
  host->Destroy(kDestroyFree);
}

}  // namespace
