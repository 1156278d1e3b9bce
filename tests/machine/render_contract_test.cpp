// Render as a hostile host sees it: the result flag against the voices, the host's buffer written
// exactly over the frame count, and finite output at every usual rate with any parameter bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "machine/machine.h"
#include "support/machine_fixture.h"

namespace {

constexpr int32_t kTick = 64;  // a Delay of D then counts D samples at the doubled rate

// ---- The result flag: true exactly when some voice that Render reaches sounds in the call ----

struct ResultRow {
  const char* name;
  int32_t tracks;
  std::function<void(class RenderResult&)> before;  // what the host did before the checked call
  int32_t frames;
  bool sounding;
};

class RenderResult : public MachineTest, public ::testing::WithParamInterface<ResultRow> {
 public:
  using MachineTest::machine;
  using MachineTest::Play;
  using MachineTest::RenderFrames;
};

TEST_P(RenderResult, FlagFollowsTheVoices) {
  const ResultRow& row = GetParam();
  Start(44100, kTick, row.tracks);
  row.before(*this);
  // A silent call leaves only the filters' tail of the earlier sound, as if fed zeros.
  Halfband halfband = machine->halfband;
  DcBlocker dc = machine->dc;
  bool sounding = false;
  const std::vector<float> out = RenderFrames(row.frames, &sounding);
  EXPECT_EQ(sounding, row.sounding);
  if (!sounding) {
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i], dc.Process(halfband.Process(0.0f, 0.0f))) << "frame " << i;
    }
  }
}

void Nothing(RenderResult&) {}

const ResultRow kResultRows[] = {
    {"FreshMachine", 1, Nothing, 256, false},
    {"NoteWithoutDelay", 1, [](RenderResult& t) { t.Play(0, 0x4A, 100); }, 1, true},
    {"ZeroFramesWhileSounding", 1,
     [](RenderResult& t) {
       t.Play(0, 0x4A, 100);
       t.RenderFrames(8);
     },
     0, false},
    // 8 frames are 16 doubled-rate samples: a countdown of 16 runs out in the call's only chunk.
    {"NoteDueInTheLastChunk", 1, [](RenderResult& t) { t.Play(0, 0x4A, 100, 16); }, 8, true},
    {"NoteDueOneSampleLater", 1, [](RenderResult& t) { t.Play(0, 0x4A, 100, 17); }, 8, false},
    {"NoteDueInALaterChunk", 1, [](RenderResult& t) { t.Play(0, 0x4A, 100, 100); }, 256, true},
    {"NoteOffOnASilentVoice", 1, [](RenderResult& t) { t.Play(0, kNoteOff, 100); }, 256, false},
    {"ReleasedVoiceStillFading", 1,
     [](RenderResult& t) {
       t.Play(0, 0x4A, 100);
       t.RenderFrames(256);
       t.machine->StopAll();
     },
     8, true},
    // Velocity 0 decays to silence after its attack; Decay 0 gets there within 8192 frames.
    {"VoiceThatFellSilent", 1,
     [](RenderResult& t) {
       ClearBlocks(*t.machine);
       t.machine->global.decay = 0;
       t.machine->ApplyParameters();
       t.Play(0, 0x4A, 0);
       t.RenderFrames(8192);
     },
     8, false},
    {"SoundingVoiceBeyondTheTrackCount", 4,
     [](RenderResult& t) {
       t.Play(3, 0x4A, 100);
       t.RenderFrames(64);
       t.machine->SetTrackCount(3);
     },
     64, false},
    {"VoiceZeroAtTrackCountZero", 1,
     [](RenderResult& t) {
       t.Play(0, 0x4A, 100);
       t.machine->SetTrackCount(0);
     },
     8, true},
    {"VoiceZeroAtANegativeTrackCount", 1,
     [](RenderResult& t) {
       t.Play(0, 0x4A, 100);
       t.machine->SetTrackCount(-5);
     },
     8, true},
    {"LastVoiceAtAHugeTrackCount", 16,
     [](RenderResult& t) {
       t.Play(15, 0x4A, 100);
       t.machine->SetTrackCount(300);
     },
     8, true},
};

INSTANTIATE_TEST_SUITE_P(Calls, RenderResult, ::testing::ValuesIn(kResultRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The host's buffer: every frame written, nothing before or after it touched ----

constexpr int32_t kGuardFloats = 64;
constexpr uint32_t kCanaryBits = 0x7FA5A5A5u;     // a NaN no render produces
constexpr uint32_t kUnwrittenBits = 0x7FC0DEADu;  // another, for frames not yet written

// Sixteen voices sounding, so every path of the mix writes.
void PlayAllTracks(Machine& m) {
  ClearBlocks(m);
  for (int32_t track = 0; track < kVoices; ++track) {
    m.tracks[track] = {static_cast<uint8_t>(0x21 + track), 128, kNoValue};
  }
  m.ApplyParameters();
  ClearBlocks(m);
}

class HostBuffer : public MachineTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(HostBuffer, WritesExactlyTheFrameCount) {
  const int32_t frames = GetParam();
  Start(44100, 5512, kVoices);
  PlayAllTracks(*machine);
  std::vector<float> buffer(static_cast<size_t>(kGuardFloats + frames + kGuardFloats),
                            std::bit_cast<float>(kCanaryBits));
  float* out = buffer.data() + kGuardFloats;
  for (int32_t i = 0; i < frames; ++i) out[i] = std::bit_cast<float>(kUnwrittenBits);

  const bool sounding = machine->Render(out, frames, 0);

  EXPECT_EQ(sounding, frames > 0);
  for (int32_t i = 0; i < kGuardFloats; ++i) {
    ASSERT_EQ(std::bit_cast<uint32_t>(buffer[static_cast<size_t>(i)]), kCanaryBits)
        << "before the buffer, " << i;
    ASSERT_EQ(std::bit_cast<uint32_t>(out[frames + i]), kCanaryBits)
        << "past the frame count, " << i;
  }
  for (int32_t i = 0; i < frames; ++i) {
    ASSERT_NE(std::bit_cast<uint32_t>(out[i]), kUnwrittenBits)
        << "frame " << i << " left unwritten";
  }
}

// Block sizes that end inside, on and just past the 8-frame chunks, and the extremes.
INSTANTIATE_TEST_SUITE_P(FrameCounts, HostBuffer,
                         ::testing::Values(0, 1, 7, 8, 9, 17, 256, 2027, 16384));

// ---- Finite output: at 8000 samples per second and up, whatever the parameter bytes ----

struct Settings {
  const char* name;
  GlobalParams global;
  uint8_t velocity;
};

// The loudest legal sound (Velocity 128, no decay below the attack's peak); every byte at 254, out
// of range everywhere; and an all-zero block, whose Lowpass 0 clears the whole spectrum.
const Settings kSettings[] = {
    {"Loudest", {3, 0, 129, 32, 0, 127}, 128},
    {"OutOfRange", {254, 254, 254, 254, 254, 254}, 254},
    {"AllZero", {0, 0, 0, 0, 0, 0}, 0},
};

constexpr int32_t kUsualRates[] = {8000, 11025, 22050, 44100, 48000, 96000, 192000, 384000, 768000};

class FiniteOutput : public MachineTest,
                     public ::testing::WithParamInterface<std::tuple<int32_t, Settings>> {};

TEST_P(FiniteOutput, EveryFrameIsFinite) {
  const auto& [rate, settings] = GetParam();
  Start(rate, rate / 8, kVoices);
  machine->global = settings.global;
  // Notes from the lowest to bytes whose nibbles lie past any octave or semitone.
  const uint8_t notes[kVoices] = {0x01, 0x0C, 0x11, 0x2C, 0x4A, 0x5A, 0x6F, 0x7A,
                                  0x8A, 0x9C, 0xA5, 0xBB, 0xCF, 0xE1, 0xF0, 0xFE};
  for (int32_t t = 0; t < kVoices; ++t) {
    machine->tracks[t] = {notes[t], settings.velocity, static_cast<uint8_t>(t * 8)};
  }
  machine->ApplyParameters();
  ClearBlocks(*machine);

  // A quarter of a second, then a StopAll and another quarter through the release.
  const int32_t frames = rate / 4;
  for (int32_t half = 0; half < 2; ++half) {
    if (half == 1) machine->StopAll();
    std::vector<float> out(static_cast<size_t>(frames));
    for (int32_t done = 0; done < frames;) {
      const int32_t block = std::min(2027, frames - done);
      machine->Render(out.data() + done, block, 0);
      done += block;
    }
    for (int32_t i = 0; i < frames; ++i) {
      ASSERT_TRUE(std::isfinite(out[static_cast<size_t>(i)])) << "frame " << i << " of " << half;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RatesAndSettings, FiniteOutput,
                         ::testing::Combine(::testing::ValuesIn(kUsualRates),
                                            ::testing::ValuesIn(kSettings)),
                         [](const auto& info) {
                           return std::string(std::get<1>(info.param).name) + "At" +
                                  std::to_string(std::get<0>(info.param));
                         });

}  // namespace
