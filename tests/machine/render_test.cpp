// Render: chunks of 8 frames, the result flag, track counts, and a note heard at its pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "dsp/envelope.h"
#include "support/machine_fixture.h"

namespace {

TEST_F(MachineTest, ZeroFramesWritesNothing) {
  Start();
  Play(0, 0x4A, 128);
  float sentinel = 7.0f;
  EXPECT_FALSE(machine->Render(&sentinel, 0, 0));
  EXPECT_EQ(sentinel, 7.0f);
  EXPECT_EQ(machine->voices[0].countdown, 0) << "no chunk ran";
}

TEST_F(MachineTest, TwentyFramesRunAsChunksOfEightEightAndFour) {
  // A countdown of 33 doubled-rate samples: 33 -> 17 -> 1 -> 0 over chunks of 16, 16 and 8,
  // so the note starts with the third chunk, at frame 16.
  Start(44100, 33 * 64, 1);
  Play(0, 0x4A, 128, 1);  // 1 * 2112 * 2 / 128 = 33
  ASSERT_EQ(machine->voices[0].countdown, 33);
  bool sounding = false;
  const std::vector<float> out = RenderFrames(20, &sounding);
  EXPECT_TRUE(sounding);
  for (int j = 0; j < 16; ++j) EXPECT_EQ(out[j], 0.0f) << j;
  EXPECT_NE(out[17], 0.0f);
  EXPECT_EQ(machine->voices[0].attackLeft, kAttackSamples - 8);
}

TEST_F(MachineTest, SilenceStillCarriesTheFiltersTail) {
  Start();
  Play(0, 0x4A, 128);
  RenderFrames(64);
  machine->voices[0].frequency = 0.0;  // cut the voice off mid-wave
  bool sounding = true;
  const std::vector<float> tail = RenderFrames(64, &sounding);
  EXPECT_FALSE(sounding);
  EXPECT_NE(tail[0], 0.0f);
  EXPECT_LT(std::fabs(tail[63]), std::fabs(tail[0]));
}

TEST_F(MachineTest, ResultCoversEveryChunkOfTheCall) {
  // A release that ends in the first chunk still makes a 20-frame call report sound.
  Start();
  Voice& v = machine->voices[0];
  machine->shared.releaseMul = ReleaseMultiplier(0);  // 0.98728 per sample
  v.frequency = 220.0;
  v.released = true;
  v.level = 1.2e-5f;  // * 0.98728^16 falls below 0.00001 within the first chunk
  bool sounding = false;
  RenderFrames(20, &sounding);
  EXPECT_TRUE(sounding);
  EXPECT_EQ(v.frequency, 0.0);
  RenderFrames(20, &sounding);
  EXPECT_FALSE(sounding);
}

TEST_F(MachineTest, VoicesBeyondTheTrackCountWait) {
  Start(44100, 5512, 4);
  for (int t = 0; t < 4; ++t) machine->tracks[t].note = static_cast<uint8_t>(0x41 + t);
  machine->tracks[3].delay = 10;
  machine->ApplyParameters();
  RenderFrames(8);
  machine->SetTrackCount(1);
  Voice frozen[3];
  for (int t = 1; t < 4; ++t) frozen[t - 1] = machine->voices[t];
  bool sounding = false;
  RenderFrames(200, &sounding);
  EXPECT_TRUE(sounding) << "voice 0 plays on";
  for (int t = 1; t < 4; ++t) {
    const Voice& v = machine->voices[t];
    EXPECT_EQ(v.phase, frozen[t - 1].phase) << t;
    EXPECT_EQ(v.level, frozen[t - 1].level) << t;
    EXPECT_EQ(v.countdown, frozen[t - 1].countdown) << t;
  }
  // Back at four tracks they continue from where they stopped.
  machine->SetTrackCount(4);
  RenderFrames(8);
  EXPECT_EQ(machine->voices[1].phase,
            frozen[0].phase + 16u * PhaseIncrement(machine->voices[1].frequency, phaseScale));
}

TEST_F(MachineTest, VoiceZeroPlaysWhateverTheTrackCount) {
  for (int32_t count : {0, -5}) {
    Start(44100, 5512, 1);
    Play(0, 0x4A, 128);
    machine->SetTrackCount(count);
    bool sounding = false;
    RenderFrames(64, &sounding);
    EXPECT_TRUE(sounding) << count;
    TearDown();
  }
}

TEST_F(MachineTest, TrackCountsBeyondSixteenRenderSixteen) {
  Start(44100, 5512, 300);
  for (TrackParams& t : machine->tracks) t.note = 0x4A;
  machine->ApplyParameters();
  RenderFrames(64);
  for (const Voice& v : machine->voices) EXPECT_NE(v.frequency, 0.0);
}

TEST_F(MachineTest, VoicesAddWithoutScaling) {
  // Two identical notes on two tracks give exactly twice one note: doubling is exact in every
  // float operation of the mix and both filters.
  Start(44100, 5512, 1);
  Play(0, 0x4A, 128);
  const std::vector<float> one = RenderFrames(256);
  TearDown();
  Start(44100, 5512, 2);
  ClearBlocks(*machine);
  machine->tracks[0].note = 0x4A;
  machine->tracks[1].note = 0x4A;
  machine->tracks[0].velocity = machine->tracks[1].velocity = 128;
  machine->ApplyParameters();
  const std::vector<float> two = RenderFrames(256);
  for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(two[i], 2.0f * one[i]) << i;
}

// Frequency of the strongest partial, refined between bins.
double PeakFrequency(const std::vector<float>& x, int32_t rate) {
  const size_t n = x.size();
  double best = 0.0;
  size_t bestBin = 1;
  std::vector<double> mag(n / 2);
  for (size_t k = 1; k < n / 2; ++k) {
    std::complex<double> sum = 0.0;
    for (size_t t = 0; t < n; ++t)
      sum += static_cast<double>(x[t]) * std::polar(1.0, -2.0 * M_PI * k * t / n);
    mag[k] = std::abs(sum);
    if (mag[k] > best) {
      best = mag[k];
      bestBin = k;
    }
  }
  const double a = mag[bestBin - 1], b = mag[bestBin], c = mag[bestBin + 1];
  const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
  return (bestBin + offset) * rate / static_cast<double>(n);
}

TEST_F(MachineTest, NoteFourTenComesOutAtTwoHundredTwentyHertz) {
  // The plain sawtooth (Strength 0, all harmonics, Shape 32): the fundamental is its strongest
  // partial and it crosses zero upward once per period.
  Start(44100, 5512, 1);
  machine->global.strength = 0;
  machine->global.lowpass = 129;
  machine->global.decay = 128;
  machine->ApplyParameters();
  Play(0, 0x4A, 128);
  RenderFrames(4410);  // past the DC blocker's settling
  const std::vector<float> out = RenderFrames(4410);
  EXPECT_NEAR(PeakFrequency(out, 44100), 220.0, 0.05);
  // After the attack the level is 1 - 0.95^32 of a full-level voice's +-16384. Both filters pass
  // nearly all of a 220 Hz sawtooth's power, whose RMS is its amplitude over sqrt(3).
  double power = 0.0;
  for (float v : out) power += static_cast<double>(v) * v;
  const double amplitude = (1.0 - std::pow(0.95, 32)) * 16384.0;
  EXPECT_NEAR(std::sqrt(power / out.size()), amplitude / std::sqrt(3.0), 0.02 * amplitude);
  // Zero crossings agree: 22 rising crossings in 0.1 s.
  int rising = 0;
  for (size_t i = 1; i < out.size(); ++i) rising += out[i - 1] < 0.0f && out[i] >= 0.0f;
  EXPECT_NEAR(rising, 22, 1);
}

}  // namespace
