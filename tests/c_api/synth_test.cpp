// The C interface's live synths as a binding uses them beyond the fixed output buffer: renders
// of any length into its own buffer, a reset that forgets everything, and value texts written
// into the caller's buffer from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "c_api/vornelle.h"

namespace {

// Host units to 1.0: a power of two, so the scaled samples must be exact.
constexpr float kUnit = 1.0f / 32768.0f;

struct Synth {
  explicit Synth(int32_t rate) : synth(vornelle_create(rate)) {}
  ~Synth() { vornelle_destroy(synth); }
  VornelleSynth* synth;
};

// A chord that sounds for the whole render, its release and decay set long.
void PlayChord(VornelleSynth* synth) {
  ASSERT_EQ(vornelle_set_param(synth, 4, 120), VORNELLE_OK);
  ASSERT_EQ(vornelle_set_param(synth, 5, 120), VORNELLE_OK);
  for (int32_t key : {48, 55, 64, 71}) ASSERT_EQ(vornelle_note_on(synth, key, 110), VORNELLE_OK);
}

// `frames` samples through the fixed buffer, 4096 at a time, scaled to 1.0 at full scale.
std::vector<float> ThroughOutputBuffer(VornelleSynth* synth, int64_t frames) {
  std::vector<float> out;
  for (int64_t done = 0; done < frames;) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames - done, 4096));
    EXPECT_GE(vornelle_render(synth, n), 0) << vornelle_problem();
    const float* block = vornelle_output(synth);
    for (int32_t i = 0; i < n; ++i) out.push_back(block[i] / 32768.0f);
    done += n;
  }
  return out;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(RenderInto, GivesTheOutputBuffersSamplesScaledExactlyAtAnyLength) {
  // Past the fixed buffer's 4096 and across an odd remainder; one long call against many
  // short ones of the old render.
  for (int64_t frames : {int64_t{1}, int64_t{7}, int64_t{4096}, int64_t{4097}, int64_t{100000}}) {
    SCOPED_TRACE(frames);
    Synth into(48000);
    Synth reference(48000);
    PlayChord(into.synth);
    PlayChord(reference.synth);
    std::vector<float> out(static_cast<size_t>(frames));
    EXPECT_EQ(vornelle_render_into(into.synth, out.data(), frames), 1);
    EXPECT_TRUE(SameBits(out, ThroughOutputBuffer(reference.synth, frames)));
  }
}

TEST(RenderInto, SaysWhetherAnyVoiceSoundedAndTakesMessagesAtTheirFrames) {
  Synth s(44100);
  std::vector<float> out(10000, 1.0f);
  EXPECT_EQ(vornelle_render_into(s.synth, out.data(), 10000), 0) << "nothing played";
  EXPECT_EQ(out[9999], 0.0f);
  EXPECT_EQ(vornelle_render_into(s.synth, nullptr, 0), 0) << "0 frames need no buffer";
  ASSERT_EQ(vornelle_midi(s.synth, 0x90, 69, 100, 3000), VORNELLE_OK);
  EXPECT_EQ(vornelle_render_into(s.synth, out.data(), 10000), 1);
  int64_t first = -1;
  for (int64_t i = 0; i < 10000 && first < 0; ++i) {
    if (out[static_cast<size_t>(i)] != 0.0f) first = i;
  }
  // The attack starts from silence at the message's frame: its first sound within a frame.
  EXPECT_GE(first, 3000);
  EXPECT_LE(first, 3001);
}

// The docs' promise on levels: the output is not held to full scale (a loud chord passes it),
// and no output passes the bound the voice count and the filters give: 16 voices of at most
// full scale, the half-band filter's taps summing to 1.2543 in magnitude, the DC blocker's
// impulse response to 2: 40.14 times full scale.
TEST(RenderInto, ALoudChordPassesFullScaleButNotTheBound) {
  constexpr float kBound = 16.0f * 1.25433524f * 2.0f;
  const struct {
    const char* why;
    int32_t keys[16];
  } rows[] = {
      {"a cluster of 16 keys", {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63}},
      {"16 voices on one key, in phase",
       {60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60}},
  };
  for (const auto& r : rows) {
    Synth s(48000);
    for (int32_t key : r.keys) ASSERT_EQ(vornelle_note_on(s.synth, key, 127), VORNELLE_OK);
    std::vector<float> out(96000);
    ASSERT_EQ(vornelle_render_into(s.synth, out.data(), 96000), 1);
    float peak = 0.0f;
    for (float x : out) peak = std::max(peak, std::abs(x));
    EXPECT_GT(peak, 2.0f) << r.why;
    EXPECT_LT(peak, kBound) << r.why;
  }
}

TEST(RenderInto, RefusesWhatItCannotRender) {
  Synth s(44100);
  float out[4];
  const struct {
    const char* why;
    std::function<int32_t()> call;
    const char* words;
  } rows[] = {
      {"no synth", [&] { return vornelle_render_into(nullptr, out, 4); }, "no synth"},
      {"negative frames", [&] { return vornelle_render_into(s.synth, out, -1); }, "frames -1"},
      {"no buffer", [&] { return vornelle_render_into(s.synth, nullptr, 1); }, "no output"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.call(), VORNELLE_ERROR_ARGUMENT) << r.why;
    EXPECT_NE(std::string(vornelle_problem()).find(r.words), std::string::npos) << r.why;
  }
}

// A synth handed back to a pool and reused must sound as a new one: whatever its last user
// left (held notes, a pedal, a low volume, changed parameters, messages still queued).
TEST(Reset, AReusedSynthSoundsAsAFreshOne) {
  const struct {
    const char* why;
    std::function<void(VornelleSynth*)> history;
  } rows[] = {
      {"nothing happened", [](VornelleSynth*) {}},
      {"a chord still sounding", [](VornelleSynth* s) { PlayChord(s); }},
      {"the pedal down and the volume low",
       [](VornelleSynth* s) {
         vornelle_controller(s, 64, 127);
         vornelle_controller(s, 7, 20);
         vornelle_note_on(s, 60, 90);
       }},
      {"every parameter moved",
       [](VornelleSynth* s) {
         for (int32_t i = 0; i < vornelle_param_count(); ++i)
           vornelle_set_param(s, i, vornelle_param_min(i));
       }},
      {"messages queued for the next render",
       [](VornelleSynth* s) {
         for (int32_t i = 0; i < 100; ++i) vornelle_midi(s, 0x90, 40 + i % 40, 100, 1000 + i);
       }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    Synth fresh(32000);
    Synth reused(32000);
    std::vector<float> scrap(5000);
    r.history(reused.synth);
    vornelle_render_into(reused.synth, scrap.data(), 5000);
    r.history(reused.synth);  // and some of it still waiting at the reset
    ASSERT_EQ(vornelle_reset(reused.synth), VORNELLE_OK);
    std::vector<float> a(20000);
    std::vector<float> b(20000);
    // Silence first (the filters at rest), then the same notes and settings.
    for (VornelleSynth* s : {fresh.synth, reused.synth}) {
      EXPECT_EQ(vornelle_render_into(s, scrap.data(), 1000), 0);
      EXPECT_EQ(scrap[999], 0.0f);
      vornelle_set_param(s, 3, 80);
      vornelle_note_on(s, 57, 100);
      vornelle_note_on(s, 61, 80);
      vornelle_render_into(s, s == fresh.synth ? a.data() : b.data(), 20000);
    }
    EXPECT_TRUE(SameBits(a, b));
  }
  EXPECT_EQ(vornelle_reset(nullptr), VORNELLE_ERROR_ARGUMENT);
}

// The texts of every parameter at a few values: the old call's, the same as the machine shows.
struct TextCase {
  int32_t index;
  int32_t value;
};
std::vector<TextCase> TextCases() {
  std::vector<TextCase> cases;
  for (int32_t i = 0; i < vornelle_param_count(); ++i) {
    for (int32_t v : {vornelle_param_min(i), vornelle_param_default(i), vornelle_param_max(i)})
      cases.push_back({i, v});
  }
  return cases;
}

TEST(ValueTextInto, WritesTheMachinesTextIntoTheCallersBuffer) {
  for (int32_t rate : {8000, 44100, 768000}) {
    Synth s(rate);
    for (const TextCase& c : TextCases()) {
      const std::string expected = vornelle_value_text(s.synth, c.index, c.value);
      char buffer[64];
      EXPECT_EQ(vornelle_value_text_into(s.synth, c.index, c.value, buffer, sizeof buffer),
                static_cast<int32_t>(expected.size()));
      EXPECT_EQ(std::string(buffer), expected) << rate << " " << c.index << " " << c.value;
      char text[64];
      EXPECT_EQ(vornelle_param_text(c.index, c.value, rate, text, sizeof text),
                static_cast<int32_t>(expected.size()));
      EXPECT_EQ(std::string(text), expected) << "without a synth";
    }
  }
  // A text the machine computes, known from its formula: Lowpass is its value less 1, in bins.
  char buffer[16];
  EXPECT_EQ(vornelle_param_text(2, 129, 44100, buffer, sizeof buffer), 8);
  EXPECT_STREQ(buffer, "128 bins");
}

TEST(ValueTextInto, RefusesABufferTooSmallAndLeavesItEmpty) {
  Synth s(44100);
  // "128 bins": 8 characters and the terminator.
  const struct {
    int32_t size;
    int32_t result;
    const char* text;
  } rows[] = {
      {9, 8, "128 bins"},
      {8, VORNELLE_ERROR_ARGUMENT, ""},
      {1, VORNELLE_ERROR_ARGUMENT, ""},
  };
  for (const auto& r : rows) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(vornelle_value_text_into(s.synth, 2, 129, buffer, r.size), r.result) << r.size;
    EXPECT_STREQ(buffer, r.text) << r.size;
    char text[16];
    EXPECT_EQ(vornelle_param_text(2, 129, 44100, text, r.size), r.result) << r.size;
  }
  EXPECT_NE(std::string(vornelle_problem()).find("needs 9 bytes"), std::string::npos)
      << vornelle_problem();
}

TEST(ValueTextInto, RefusesItsArguments) {
  Synth s(44100);
  char buffer[32];
  const struct {
    const char* why;
    std::function<int32_t()> call;
    const char* words;
  } rows[] = {
      {"no synth", [&] { return vornelle_value_text_into(nullptr, 2, 2, buffer, 32); }, "no synth"},
      {"no buffer", [&] { return vornelle_value_text_into(s.synth, 2, 2, nullptr, 32); },
       "no text buffer"},
      {"size 0", [&] { return vornelle_value_text_into(s.synth, 2, 2, buffer, 0); }, "0 bytes"},
      {"index 6", [&] { return vornelle_value_text_into(s.synth, 6, 2, buffer, 32); },
       "parameter index 6"},
      {"Lowpass 1", [&] { return vornelle_value_text_into(s.synth, 2, 1, buffer, 32); },
       "Lowpass 1"},
      {"rate 7999", [&] { return vornelle_param_text(2, 2, 7999, buffer, 32); },
       "sample rate 7999"},
      {"rate 768001", [&] { return vornelle_param_text(2, 2, 768001, buffer, 32); },
       "sample rate 768001"},
      {"no table buffer", [&] { return vornelle_param_text(2, 2, 44100, nullptr, 32); },
       "no text buffer"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.call(), VORNELLE_ERROR_ARGUMENT) << r.why;
    EXPECT_NE(std::string(vornelle_problem()).find(r.words), std::string::npos)
        << r.why << ": " << vornelle_problem();
  }
}

// The old call's one buffer made two synths on two threads read each other's texts.
TEST(ValueTextInto, SynthsOnTwoThreadsNeverReadEachOthersTexts) {
  struct Side {
    int32_t rate;
    std::vector<std::string> expected;
    int64_t wrong = 0;
  };
  Side sides[] = {{44100, {}}, {48000, {}}};
  for (Side& side : sides) {
    char buffer[64];
    for (int32_t v = 0; v <= 127; ++v) {
      vornelle_param_text(4, v, side.rate, buffer, sizeof buffer);
      side.expected.push_back(buffer);
    }
  }
  // The Decay texts differ between the two rates, so a text from the other thread shows.
  ASSERT_NE(sides[0].expected[64], sides[1].expected[64]);
  std::vector<std::thread> threads;
  for (Side& side : sides) {
    threads.emplace_back([&side] {
      Synth s(side.rate);
      char buffer[64];
      for (int32_t round = 0; round < 2000; ++round) {
        for (int32_t v = 0; v <= 127; ++v) {
          vornelle_value_text_into(s.synth, 4, v, buffer, sizeof buffer);
          if (side.expected[static_cast<size_t>(v)] != buffer) ++side.wrong;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(sides[0].wrong, 0);
  EXPECT_EQ(sides[1].wrong, 0);
}

TEST(SynthOpen, GivesTheCodeOfEachRefusal) {
  const struct {
    int32_t rate;
    int32_t code;
  } rows[] = {{7999, VORNELLE_ERROR_ARGUMENT},
              {8000, VORNELLE_OK},
              {768000, VORNELLE_OK},
              {768001, VORNELLE_ERROR_ARGUMENT}};
  for (const auto& r : rows) {
    int32_t error = 99;
    VornelleSynth* synth = vornelle_synth_open(r.rate, &error);
    EXPECT_EQ(error, r.code) << r.rate;
    EXPECT_EQ(synth != nullptr, r.code == VORNELLE_OK) << r.rate;
    vornelle_destroy(synth);
  }
  VornelleSynth* without = vornelle_synth_open(44100, nullptr);
  EXPECT_NE(without, nullptr) << "the code is optional";
  vornelle_destroy(without);
  int32_t error = 99;
  VornellePeriod* period = vornelle_period_open(&error);
  EXPECT_EQ(error, VORNELLE_OK);
  EXPECT_NE(period, nullptr);
  vornelle_period_destroy(period);
}

}  // namespace
