// The C interface as a binding sees it: every refusal with its code and words, songs through a
// progress callback, live synths at the ends of their ranges, and the version.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "c_api/vornelle.h"
#include "version.h"

namespace {

// One note, A3 for a beat at 96 pulses a beat, in a format-0 file.
const std::vector<uint8_t> kOneNote = {'M', 'T', 'h', 'd',  0,   0,   0, 6,    0,    0,  0, 1,
                                       0,   96,  'M', 'T',  'r', 'k', 0, 0,    0,    12, 0, 0x90,
                                       57,  100, 96,  0x80, 57,  0,   0, 0xFF, 0x2F, 0};
// The six starting values in parameter index order: Waveform 0, Strength 128, Lowpass 129, Shape
// 32, Decay 32, Release 32. A song render takes them as a bare array, so the position alone says
// which parameter a byte sets.
const uint8_t kDefaults[6] = {0, 128, 129, 32, 32, 32};

// A frame callback that adds up the block lengths. `user` must point to an int64_t, as the
// interface hands it through untyped. Returning 0 lets the render go on; StopAfter below shows the
// other answer.
int32_t CountFrames(void* user, const float*, int32_t count) {
  *static_cast<int64_t*>(user) += count;
  return 0;
}

// A fresh synth, song and period for each test, so that a note or a problem in one test can't
// change the handles of the next. The tests below that need other rates or files make and free
// their own.
struct Handles : ::testing::Test {
  void SetUp() override {
    synth = vornelle_create(44100);
    song = vornelle_song_load(kOneNote.data(), static_cast<int32_t>(kOneNote.size()), 0xFFFF);
    period = vornelle_period_create();
    // A failed ASSERT here makes the framework skip the test body, so tests may use the three
    // handles unchecked. TearDown still runs then, with whichever handles were made.
    ASSERT_NE(synth, nullptr) << vornelle_problem();
    ASSERT_NE(song, nullptr) << vornelle_problem();
    ASSERT_NE(period, nullptr) << vornelle_problem();
  }
  void TearDown() override {
    vornelle_destroy(synth);
    vornelle_song_free(song);
    vornelle_period_destroy(period);
  }
  // Renders the fixture's song with CountFrames adding to `frames`. The total grows from call to
  // call, so a test that renders twice and wants the second count must set it to 0 in between.
  int32_t Render(int32_t rate, double bpm, int32_t tpb, double tail,
                 const uint8_t* globals = kDefaults) {
    return vornelle_song_render(song, rate, bpm, tpb, tail, globals, CountFrames, &frames);
  }

  VornelleSynth* synth = nullptr;
  VornelleSong* song = nullptr;
  VornellePeriod* period = nullptr;
  int64_t frames = 0;
};

// One row of the refusal table. `run` takes the fixture as an argument, so the rows can be plain
// lambdas that reach its handles without capturing the test.
struct Refusal {
  const char* call;
  std::function<int32_t(Handles&)> run;
  int32_t code;
  const char* words;  // a part of the problem text
};

// Pointer results as codes: NULL is the refusal.
template <typename T>
int32_t Null(T* pointer) {
  // The code here is made up from the pointer alone, so for these rows it only says that the call
  // refused. Which refusal it was shows in the words, which the loop below compares as well.
  return pointer == nullptr ? VORNELLE_ERROR_ARGUMENT : VORNELLE_OK;
}

// Each row gives one bad argument and keeps the rest valid, so the words can only be about that
// one. NaN has its own row because it compares false with both ends of a range: a test such as
// "below 16 or above 500" would let it pass. The truncated file is cut at 30 of its 34 bytes,
// which leaves 8 of the 12 bytes its track header announces.
TEST_F(Handles, RefusesEveryArgumentOutsideItsRangeWithItsCodeAndWords) {
  // kDefaults with the fourth value, Shape, set to 0, one below its lowest. The row that uses it
  // captures it by reference, so it must outlive the loop over the table.
  const uint8_t wrongShape[6] = {0, 128, 129, 0, 32, 32};
  // One refusal a line.
  // clang-format off
  const Refusal refusals[] = {
      // The song render's divisions by the rate, the tempo and the tick length.
      {"song at rate 0", [](Handles& h) { return h.Render(0, 125, 4, 1); }, VORNELLE_ERROR_ARGUMENT, "rate 0 is outside 8000..192000"},
      {"song at rate 192001", [](Handles& h) { return h.Render(192001, 125, 4, 1); }, VORNELLE_ERROR_ARGUMENT, "rate 192001"},
      {"song at bpm 0", [](Handles& h) { return h.Render(44100, 0, 4, 1); }, VORNELLE_ERROR_ARGUMENT, "bpm 0 is outside 16..500"},
      {"song at bpm NaN", [](Handles& h) { return h.Render(44100, std::nan(""), 4, 1); }, VORNELLE_ERROR_ARGUMENT, "bpm nan"},
      {"song at bpm 500.5", [](Handles& h) { return h.Render(44100, 500.5, 4, 1); }, VORNELLE_ERROR_ARGUMENT, "bpm 500.5"},
      {"song at 0 ticks per beat", [](Handles& h) { return h.Render(44100, 125, 0, 1); }, VORNELLE_ERROR_ARGUMENT, "ticks per beat 0 is outside 1..32"},
      {"song at 33 ticks per beat", [](Handles& h) { return h.Render(44100, 125, 33, 1); }, VORNELLE_ERROR_ARGUMENT, "ticks per beat 33"},
      {"song tail -1", [](Handles& h) { return h.Render(44100, 125, 4, -1); }, VORNELLE_ERROR_ARGUMENT, "tail -1 is outside 0..600 seconds"},
      {"song tail infinite", [](Handles& h) { return h.Render(44100, 125, 4, INFINITY); }, VORNELLE_ERROR_ARGUMENT, "tail inf"},
      {"song starting values NULL", [](Handles& h) { return h.Render(44100, 125, 4, 1, nullptr); }, VORNELLE_ERROR_ARGUMENT, "no starting values"},
      {"song starting Shape 0", [&](Handles& h) { return h.Render(44100, 125, 4, 1, wrongShape); }, VORNELLE_ERROR_ARGUMENT, "Shape 0 is outside 1..128"},
      {"song without a callback", [](Handles& h) { return vornelle_song_render(h.song, 44100, 125, 4, 1, kDefaults, nullptr, nullptr); }, VORNELLE_ERROR_ARGUMENT, "no frame callback"},
      {"song NULL", [](Handles& h) { return vornelle_song_render(nullptr, 44100, 125, 4, 1, kDefaults, CountFrames, &h.frames); }, VORNELLE_ERROR_ARGUMENT, "no song"},
      {"song counts of NULL", [](Handles&) { return vornelle_song_tracks(nullptr); }, VORNELLE_ERROR_ARGUMENT, "no song"},
      // Loading.
      {"file of -1 bytes", [](Handles&) { return Null(vornelle_song_load(kOneNote.data(), -1, 0xFFFF)); }, VORNELLE_ERROR_ARGUMENT, "-1 bytes"},
      {"file beyond the largest", [](Handles&) { return Null(vornelle_song_load(kOneNote.data(), vornelle_song_max_bytes() + 1, 0xFFFF)); }, VORNELLE_ERROR_ARGUMENT, "bytes is outside"},
      {"file bytes NULL", [](Handles&) { return Null(vornelle_song_load(nullptr, 10, 0xFFFF)); }, VORNELLE_ERROR_ARGUMENT, "no bytes"},
      {"no channels", [](Handles&) { return Null(vornelle_song_load(kOneNote.data(), 34, 0)); }, VORNELLE_ERROR_ARGUMENT, "channels 0x0"},
      {"channel bit 16", [](Handles&) { return Null(vornelle_song_load(kOneNote.data(), 34, 0x10000)); }, VORNELLE_ERROR_ARGUMENT, "channels 0x10000"},
      {"a truncated file", [](Handles&) { return Null(vornelle_song_load(kOneNote.data(), 30, 0xFFFF)); }, VORNELLE_ERROR_ARGUMENT, "truncated"},
      // Live synths: rate 0 rendered inf and NaN; INT_MIN overflowed the controller scaling.
      {"synth at rate 0", [](Handles&) { return Null(vornelle_create(0)); }, VORNELLE_ERROR_ARGUMENT, "sample rate 0 is outside 8000..768000"},
      {"synth at rate 7999", [](Handles&) { return Null(vornelle_create(7999)); }, VORNELLE_ERROR_ARGUMENT, "sample rate 7999"},
      {"synth at rate 768001", [](Handles&) { return Null(vornelle_create(768001)); }, VORNELLE_ERROR_ARGUMENT, "sample rate 768001"},
      {"controller INT_MIN", [](Handles& h) { return vornelle_controller(h.synth, INT_MIN, 0); }, VORNELLE_ERROR_ARGUMENT, "controller -2147483648 is outside 0..127"},
      {"controller value 128", [](Handles& h) { return vornelle_controller(h.synth, 64, 128); }, VORNELLE_ERROR_ARGUMENT, "controller value 128"},
      {"key 128", [](Handles& h) { return vornelle_note_on(h.synth, 128, 100); }, VORNELLE_ERROR_ARGUMENT, "key 128 is outside 0..127"},
      {"velocity -1", [](Handles& h) { return vornelle_note_on(h.synth, 60, -1); }, VORNELLE_ERROR_ARGUMENT, "velocity -1"},
      {"note off key -1", [](Handles& h) { return vornelle_note_off(h.synth, -1); }, VORNELLE_ERROR_ARGUMENT, "key -1"},
      {"parameter 6", [](Handles& h) { return vornelle_set_param(h.synth, 6, 0); }, VORNELLE_ERROR_ARGUMENT, "parameter index 6 is outside 0..5"},
      {"Release 128", [](Handles& h) { return vornelle_set_param(h.synth, 5, 128); }, VORNELLE_ERROR_ARGUMENT, "Release 128 is outside 0..127"},
      {"Lowpass 1", [](Handles& h) { return vornelle_set_param(h.synth, 2, 1); }, VORNELLE_ERROR_ARGUMENT, "Lowpass 1 is outside 2..129"},
      {"MIDI status 0x7f", [](Handles& h) { return vornelle_midi(h.synth, 0x7F, 60, 100, 0); }, VORNELLE_ERROR_ARGUMENT, "status 0x7f is outside 0x80..0xff"},
      {"MIDI status 0x100", [](Handles& h) { return vornelle_midi(h.synth, 0x100, 60, 100, 0); }, VORNELLE_ERROR_ARGUMENT, "status 0x100"},
      {"MIDI data byte 128", [](Handles& h) { return vornelle_midi(h.synth, 0x90, 128, 100, 0); }, VORNELLE_ERROR_ARGUMENT, "first data byte 128"},
      {"MIDI data byte INT_MIN", [](Handles& h) { return vornelle_midi(h.synth, 0xB0, 7, INT_MIN, 0); }, VORNELLE_ERROR_ARGUMENT, "second data byte -2147483648"},
      {"MIDI offset -1", [](Handles& h) { return vornelle_midi(h.synth, 0x90, 60, 100, -1); }, VORNELLE_ERROR_ARGUMENT, "offset -1 is outside 0..4095"},
      {"MIDI offset 4096", [](Handles& h) { return vornelle_midi(h.synth, 0x90, 60, 100, 4096); }, VORNELLE_ERROR_ARGUMENT, "offset 4096"},
      {"MIDI to NULL", [](Handles&) { return vornelle_midi(nullptr, 0x90, 60, 100, 0); }, VORNELLE_ERROR_ARGUMENT, "no synth"},
      {"render 0 frames", [](Handles& h) { return vornelle_render(h.synth, 0); }, VORNELLE_ERROR_ARGUMENT, "frames 0 is outside 1..4096"},
      {"render 4097 frames", [](Handles& h) { return vornelle_render(h.synth, 4097); }, VORNELLE_ERROR_ARGUMENT, "frames 4097"},
      {"render NULL", [](Handles&) { return vornelle_render(nullptr, 128); }, VORNELLE_ERROR_ARGUMENT, "no synth"},
      {"stop NULL", [](Handles&) { return vornelle_stop_all(nullptr); }, VORNELLE_ERROR_ARGUMENT, "no synth"},
      {"output of NULL", [](Handles&) { return Null(vornelle_output(nullptr)); }, VORNELLE_ERROR_ARGUMENT, "no synth"},
      {"text of Decay 129", [](Handles& h) { return Null(vornelle_value_text(h.synth, 4, 129)); }, VORNELLE_ERROR_ARGUMENT, "Decay 129"},
      // The tables.
      {"name of parameter -1", [](Handles&) { return Null(vornelle_param_name(-1)); }, VORNELLE_ERROR_ARGUMENT, "parameter index -1"},
      {"description of parameter 6", [](Handles&) { return Null(vornelle_param_description(6)); }, VORNELLE_ERROR_ARGUMENT, "parameter index 6 is outside 0..5"},
      {"symbol of parameter -1", [](Handles&) { return Null(vornelle_param_symbol(-1)); }, VORNELLE_ERROR_ARGUMENT, "parameter index -1 is outside 0..5"},
      {"range of parameter 9", [](Handles&) { return vornelle_param_max(9); }, VORNELLE_ERROR_ARGUMENT, "parameter index 9"},
      {"controller byte of 128", [](Handles&) { return vornelle_controller_byte(0, 128); }, VORNELLE_ERROR_ARGUMENT, "controller value 128"},
      {"controller byte of INT_MIN", [](Handles&) { return vornelle_controller_byte(0, INT_MIN); }, VORNELLE_ERROR_ARGUMENT, "controller value -2147483648"},
      {"MIDI parameter of status 0x7f", [](Handles&) { return vornelle_midi_param(0x7F, 70); }, VORNELLE_ERROR_ARGUMENT, "status 0x7f"},
      {"MIDI parameter of controller 128", [](Handles&) { return vornelle_midi_param(0xB0, 128); }, VORNELLE_ERROR_ARGUMENT, "first data byte 128"},
      {"preset 8", [](Handles&) { return Null(vornelle_preset_name(8)); }, VORNELLE_ERROR_ARGUMENT, "preset 8 is outside 0..7"},
      {"preset value of parameter 6", [](Handles&) { return vornelle_preset_value(0, 6); }, VORNELLE_ERROR_ARGUMENT, "parameter index 6"},
      {"period Waveform 129", [](Handles& h) { return vornelle_period_compute(h.period, 129, 0, 129, 32); }, VORNELLE_ERROR_ARGUMENT, "Waveform 129"},
      {"period Lowpass 130", [](Handles& h) { return vornelle_period_compute(h.period, 0, 0, 130, 32); }, VORNELLE_ERROR_ARGUMENT, "Lowpass 130"},
      {"period NULL", [](Handles&) { return vornelle_period_compute(nullptr, 0, 0, 129, 32); }, VORNELLE_ERROR_ARGUMENT, "no period"},
  };
  // clang-format on
  for (const Refusal& r : refusals) {
    // The call has to run before its words are read, and the words before the next row, whose
    // refusal replaces them. EXPECT rather than ASSERT lets the remaining rows run after a
    // mismatch.
    EXPECT_EQ(r.run(*this), r.code) << r.call;
    EXPECT_NE(std::string(vornelle_problem()).find(r.words), std::string::npos)
        << r.call << ": " << vornelle_problem();
  }
  // The song rows share this one counter, so a single block handed out before any of their
  // refusals would show here.
  EXPECT_EQ(frames, 0) << "a refused render plays nothing";
}

// The counterpart of the refusals above: the values just inside the limits must be taken. Moving a
// limit means changing the rows of both tests.
TEST_F(Handles, AcceptsTheEndsOfEachRange) {
  // Each tuple takes the same end of all four ranges at once. A tick is then 8000 * 60 / (16 * 1)
  // = 30000 frames in the first and 192000 * 60 / (500 * 32) = 720 in the second. The decimal
  // points matter: both tuples must deduce to one type for the list to compile.
  for (const auto& [rate, bpm, tpb, tail] :
       {std::tuple{8000, 16.0, 1, 0.0}, std::tuple{192000, 500.0, 32, 600.0}}) {
    // Without this the second row's check for more than 0 frames would pass on the first row's
    // count.
    frames = 0;
    EXPECT_EQ(Render(rate, bpm, tpb, tail), VORNELLE_OK) << rate << ": " << vornelle_problem();
    EXPECT_GT(frames, 0) << rate;
  }
  EXPECT_EQ(vornelle_note_on(synth, 127, 127), VORNELLE_OK);  // taken, above what sounds
  // The highest key the machine has: octave 9, semitone 12, or 9 * 12 + 12 - 1 = 119. The render
  // below returns 1 because of this note, as key 127 makes no sound.
  EXPECT_EQ(vornelle_note_on(synth, 119, 127), VORNELLE_OK);
  EXPECT_EQ(vornelle_controller(synth, 127, 0), VORNELLE_OK);
  EXPECT_EQ(vornelle_set_param(synth, 2, 2), VORNELLE_OK);
  EXPECT_EQ(vornelle_render(synth, vornelle_max_frames()), 1);
  // A controller's top value reaches the top of the parameter's range: 127 becomes 128 for
  // Waveform, which a plain copy of the value would never reach.
  EXPECT_EQ(vornelle_controller_byte(0, 127), 128);
  // Waveform and Shape at their highest, 128, together with Lowpass at its lowest, 2.
  EXPECT_EQ(vornelle_period_compute(period, 128, 128, 2, 128), VORNELLE_OK);
}

// A call that succeeds doesn't clear the problem text. A caller must therefore go by the returned
// code and read the text only after a refusal; text that is present doesn't mean the last call
// failed.
TEST_F(Handles, ASuccessLeavesTheLatestProblem) {
  EXPECT_EQ(vornelle_note_on(synth, 200, 1), VORNELLE_ERROR_ARGUMENT);
  EXPECT_EQ(vornelle_note_on(synth, 60, 1), VORNELLE_OK);
  EXPECT_NE(std::string(vornelle_problem()).find("key 200"), std::string::npos);
}

// Live synths at the lowest and highest rates sound and stay finite.
TEST(Synth, RendersFiniteSoundAtEveryRateItAccepts) {
  // The lowest rate, a common one and the highest. The 256 frames below last 32 ms at 8000 but
  // only a third of a millisecond at 768000, so the note must start to rise almost at once to pass
  // there.
  for (int32_t rate : {8000, 44100, 768000}) {
    VornelleSynth* synth = vornelle_create(rate);
    ASSERT_NE(synth, nullptr) << rate << ": " << vornelle_problem();
    ASSERT_EQ(vornelle_note_on(synth, 69, 100), VORNELLE_OK);
    EXPECT_EQ(vornelle_render(synth, 256), 1) << rate;
    const float* out = vornelle_output(synth);
    float peak = 0.0f;
    for (int32_t i = 0; i < 256; ++i) {
      // This must come before the peak is taken: fmax drops a NaN and returns its other argument,
      // so a broken sample would leave the peak looking normal.
      ASSERT_TRUE(std::isfinite(out[i])) << rate << " frame " << i;
      peak = std::fmax(peak, std::fabs(out[i]));
    }
    EXPECT_GT(peak, 0.0f) << rate;
    // The samples are in host units, so the ceiling is the interface's own full scale and not 1.0.
    EXPECT_LE(peak, static_cast<float>(vornelle_full_scale())) << rate;
    vornelle_destroy(synth);
  }
}

// The first frame that is not silent, or -1.
int32_t FirstSound(const float* out, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) {
    // Silence means exactly zero. However small a sample is, it counts as sound, so the tests that
    // use this also notice a faint leak before a note's frame.
    if (out[i] != 0.0f) return i;
  }
  return -1;
}

// The same key and velocity go out under different status bytes and offsets, on a new synth for
// each row so that no earlier note can sound. The low four bits of a note's status are its
// channel, so 0x9F is channel 16.
TEST(Synth, PlaysARawMessageAtItsFrameOnItsChannel) {
  struct Row {
    const char* why;
    int32_t status;
    int32_t offset;
    bool sounds;
  };
  // The first row must be one that sounds at offset 0, since the later rows are measured against
  // its first sound.
  const Row rows[] = {
      {"a note on at frame 0", 0x90, 0, true},
      {"at frame 300", 0x90, 300, true},
      {"on the sixteenth channel", 0x9F, 300, true},
      {"key pressure is ignored", 0xA0, 300, false},
      {"a system message is ignored", 0xF8, 300, false},
  };
  // A note's attack starts from silence: its first sound comes this many frames after it.
  int32_t attackStart = -1;
  for (const Row& row : rows) {
    VornelleSynth* synth = vornelle_create(44100);
    ASSERT_NE(synth, nullptr);
    ASSERT_EQ(vornelle_midi(synth, row.status, 69, 100, row.offset), VORNELLE_OK) << row.why;
    EXPECT_EQ(vornelle_render(synth, 1024), row.sounds ? 1 : 0) << row.why;
    const int32_t first = FirstSound(vornelle_output(synth), 1024);
    // Taken from the first row and then kept. If a note at frame 0 is first heard at frame 1, the
    // note at 300 must be heard at exactly 301; an offset rounded to a block edge would fail.
    if (attackStart < 0) attackStart = first;
    // For the first row this holds by construction, so the limit after the loop is what checks it.
    // Ignored messages must leave the whole buffer at zero, which gives -1.
    EXPECT_EQ(first, row.sounds ? row.offset + attackStart : -1) << row.why;
    vornelle_destroy(synth);
  }
  EXPECT_LE(attackStart, 1);
}

// Fills the synth's queue until it refuses, then shows that a render makes room again.
TEST(Synth, RefusesMessagesBeyondWhatOneRenderTakesUntilItRenders) {
  VornelleSynth* synth = vornelle_create(44100);
  ASSERT_NE(synth, nullptr);
  // The accepted messages so far. The remainder by 128 keeps the key valid, so a full queue is the
  // only expected refusal, and the 4096 limit ends the loop should the queue never fill.
  int32_t taken = 0;
  // At offset 1, after the first frame: each waits in the queue for the render.
  while (vornelle_midi(synth, 0x90, taken % 128, 100, 1) == VORNELLE_OK && taken <= 4096) {
    ++taken;
  }
  // Messages 1 to 512 are taken and the 513th is refused. The refused one isn't counted, so the
  // count is the queue's size.
  EXPECT_EQ(taken, 512);
  EXPECT_NE(std::string(vornelle_problem()).find("render up to this one's frame"),
            std::string::npos);
  // A note off at another frame is refused too: the limit is on messages, whatever they are, and
  // has its own code because the arguments are valid.
  EXPECT_EQ(vornelle_midi(synth, 0x80, 0, 0, 2), VORNELLE_ERROR_FULL);
  // 64 frames go past offset 1, where the waiting messages take effect. Whether anything sounded
  // doesn't matter here, so both 0 and 1 pass.
  ASSERT_GE(vornelle_render(synth, 64), 0);
  EXPECT_EQ(vornelle_note_on(synth, 69, 100), VORNELLE_OK);
  vornelle_destroy(synth);
}

// A synth started after another, at another rate, leaves the first one's tuning alone.
TEST(Synth, KeepsItsOwnTuningBesideASynthAtAnotherRate) {
  // Plays one A4 and returns a copy of the samples. The copy is needed because `expected` is
  // compared after the synth it came from is gone.
  const auto play = [](VornelleSynth* synth) {
    EXPECT_EQ(vornelle_note_on(synth, 69, 100), VORNELLE_OK);
    EXPECT_EQ(vornelle_render(synth, 2048), 1);
    const float* out = vornelle_output(synth);
    return std::vector<float>(out, out + 2048);
  };
  VornelleSynth* alone = vornelle_create(44100);
  ASSERT_NE(alone, nullptr);
  const std::vector<float> expected = play(alone);
  vornelle_destroy(alone);

  VornelleSynth* first = vornelle_create(44100);
  VornelleSynth* second = vornelle_create(48000);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The synth at 48000 is both created and played before the first one plays, so tuning shared
  // between them would hold the 48000 values by then. Steps worked out for 48000 but played at
  // 44100 would turn 440 Hz into about 404 Hz.
  play(second);
  // Compared sample by sample without a tolerance: two new synths at one rate, given the same
  // note, must render identical floats.
  EXPECT_EQ(play(first), expected);
  vornelle_destroy(first);
  vornelle_destroy(second);
}

TEST(Synth, GivesEveryValueAText) {
  VornelleSynth* synth = vornelle_create(48000);
  ASSERT_NE(synth, nullptr);
  // The texts are compared whole, units and decimals included. Lowpass shows one less than its
  // value, so 41 reads as 40 bins.
  EXPECT_STREQ(vornelle_value_text(synth, 0, 40), "40");  // Waveform: the plain number
  EXPECT_STREQ(vornelle_value_text(synth, 2, 41), "40 bins");
  EXPECT_STREQ(vornelle_value_text(synth, 4, 32), "17.42 ms");
  vornelle_destroy(synth);
}

// What StopAfter needs to know, passed through the callback's user pointer. The members are filled
// by position, so Stopper{0, 3} means no calls yet and a stop at the third.
struct Stopper {
  int32_t calls = 0;
  int32_t stopAfter;
};

int32_t StopAfter(void* user, const float*, int32_t) {
  Stopper& s = *static_cast<Stopper*>(user);
  // The count goes up before the comparison, so it includes the call that stops. With stopAfter 3,
  // calls one and two return 0 and the third returns 1.
  return ++s.calls >= s.stopAfter ? 1 : 0;
}

// The frame total proves both that blocks arrive and that the user pointer does. The beat alone is
// 44100 * 60 / 125 = 21168 frames, and the total must exceed it.
TEST_F(Handles, HandsEveryBlockToTheCallbackWithItsUserData) {
  ASSERT_EQ(Render(44100, 125, 4, 1), VORNELLE_OK) << vornelle_problem();
  // A beat at 125 bpm and the note's release afterwards.
  EXPECT_GT(frames, 44100 * 60 / 125);
  EXPECT_EQ(vornelle_song_played(song), 1.0);
  EXPECT_EQ(vornelle_song_skipped(song), 0.0);
  EXPECT_EQ(vornelle_song_tracks(song), 1);
  // The length follows the file's own tempo and not the 125 bpm of the render, at which the same
  // beat lasts 0.48 s.
  EXPECT_NEAR(vornelle_song_seconds(song), 0.5, 1e-9);  // 96 pulses at the file's 120 bpm
}

TEST_F(Handles, StopsWhenTheCallbackSaysSo) {
  Stopper stopper{0, 3};
  EXPECT_EQ(vornelle_song_render(song, 44100, 125, 4, 1, kDefaults, StopAfter, &stopper),
            VORNELLE_ERROR_STOPPED);
  // Exactly three calls: once the callback has asked to stop, it gets no further block. A stop
  // also has its own code, so a caller can tell it from a failure.
  EXPECT_EQ(stopper.calls, 3);
  EXPECT_NE(std::string(vornelle_problem()).find("stopped"), std::string::npos);
}

// One note on channel 1 and one on channel 10; on channel 1 two pitch bends, a program change,
// and three aftertouch messages (channel, key, channel pressure).
// clang-format off
const std::vector<uint8_t> kTwoChannels = {
    'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,  // format 0, one track, 96 pulses a beat
    'M', 'T', 'r', 'k', 0, 0, 0, 41,                    // 41 bytes of events
    0, 0x90, 57, 100, 0, 0x99, 36, 100,                 // notes on channels 1 and 10
    0, 0xE0, 0, 64, 0, 0xE0, 0, 65,                     // two pitch bends
    0, 0xC0, 5,                                         // a program change
    0, 0xD0, 40, 0, 0xA0, 57, 16, 0, 0xD0, 41,          // channel, key and channel pressure
    96, 0x80, 57, 0, 0, 0x89, 36, 0, 0, 0xFF, 0x2F, 0};
// clang-format on

TEST(Song, CountsWhatItLeavesOut) {
  // Channel n is bit n - 1 of the mask, so 0xFFFF & ~(1 << 9) is every channel but 10. `expected`
  // is a double because the counts are returned as doubles, and an error code comes back the same
  // way in place of a count.
  struct Row {
    int32_t channels;
    int32_t what;
    double expected;
  } rows[] = {
      {0xFFFF & ~(1 << 9), VORNELLE_LEFT_OUT_NOTES, 1},  // the drum note, channel 10 left out
      {0xFFFF, VORNELLE_LEFT_OUT_NOTES, 0},
      {0xFFFF & ~(1 << 9), VORNELLE_LEFT_OUT_PITCH_BENDS, 2},
      {0xFFFF & ~(1 << 9), VORNELLE_LEFT_OUT_PROGRAM_CHANGES, 1},
      {0xFFFF & ~(1 << 9), VORNELLE_LEFT_OUT_AFTERTOUCH, 3},
      {0xFFFF, 4, VORNELLE_ERROR_ARGUMENT},
      {0xFFFF, -1, VORNELLE_ERROR_ARGUMENT},
  };
  for (const Row& row : rows) {
    // Loaded again for each row, as the channels are fixed when a song is loaded.
    VornelleSong* song = vornelle_song_load(
        kTwoChannels.data(), static_cast<int32_t>(kTwoChannels.size()), row.channels);
    ASSERT_NE(song, nullptr) << vornelle_problem();
    // Read without a render: what a song leaves out is already known after loading. The bends, the
    // program change and the aftertouch are on channel 1, which is played, and are still counted
    // as left out.
    EXPECT_EQ(vornelle_song_left_out(song, row.what), row.expected)
        << "channels " << row.channels << ", count " << row.what;
    vornelle_song_free(song);
  }
  EXPECT_EQ(vornelle_song_left_out(nullptr, VORNELLE_LEFT_OUT_NOTES), VORNELLE_ERROR_ARGUMENT);
}

TEST(Song, RefusesASongWithNoNoteInTheMachinesRange) {
  // A copy, so the shared file stays as it is. Bytes 24 and 28 are the keys of the note on and the
  // note off, and both must change for the pair to stay one note.
  std::vector<uint8_t> high = kOneNote;
  high[24] = 127;  // keys 120..127 lie above the machine's B-9
  high[28] = 127;
  VornelleSong* song = vornelle_song_load(high.data(), static_cast<int32_t>(high.size()), 0xFFFF);
  // The file itself is valid, so loading must succeed. The refusal comes from the render, with a
  // code that blames the song and not an argument.
  ASSERT_NE(song, nullptr) << vornelle_problem();
  int64_t frames = 0;
  EXPECT_EQ(vornelle_song_render(song, 44100, 125, 4, 1, kDefaults, CountFrames, &frames),
            VORNELLE_ERROR_SONG);
  EXPECT_NE(std::string(vornelle_problem()).find("empty song"), std::string::npos);
  EXPECT_EQ(frames, 0);
  vornelle_song_free(song);
}

TEST(MidiParam, NamesTheParameterOfTheSoundControllersOnEveryChannel) {
  struct Row {
    int32_t status;
    int32_t data1;
    int32_t index;
  };
  // The answer for a message that sets no parameter is the parameter count, one past the last
  // index. It isn't an error: only a status or data byte outside its range is refused, as the
  // table of refusals shows.
  const int32_t none = vornelle_param_count();
  // Controllers 70 to 75 stand for parameters 0 to 5, so the index is the controller less 70; 69
  // and 76 are the neighbours just outside. The last three rows carry 70 in messages that aren't
  // controllers.
  const Row rows[] = {
      {0xB0, 70, 0},    {0xBF, 75, 5},    {0xB3, 72, 2},    {0xB0, 69, none},
      {0xB0, 76, none}, {0x90, 70, none}, {0xF0, 70, none}, {0xE0, 70, none},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(vornelle_midi_param(r.status, r.data1), r.index) << r.status << " " << r.data1;
  }
}

TEST(Version, IsTheProductsOwn) { EXPECT_STREQ(vornelle_version(), VORNELLE_VERSION); }

}  // namespace

// Every front end shows these words on hover and in port comments: each parameter has its own
// sentence.
TEST(Params, DescribeEachParameterInASentenceOfItsOwn) {
  // The sentences met so far. Inserting one that is already there reports false, which is how two
  // parameters with the same description are caught.
  std::set<std::string> seen;
  for (int32_t i = 0; i < vornelle_param_count(); ++i) {
    const char* text = vornelle_param_description(i);
    // Stops the test at a NULL, from which the string below must not be built.
    ASSERT_NE(text, nullptr) << i;
    const std::string sentence(text);
    EXPECT_GT(sentence.size(), 20u) << vornelle_param_name(i);
    EXPECT_EQ(sentence.back(), '.') << vornelle_param_name(i);
    EXPECT_TRUE(seen.insert(sentence).second) << vornelle_param_name(i);
  }
}

// Options, port symbols and the page's song options spell a parameter as its name in lower case.
TEST(Params, SpellEachSymbolAsTheNameInLowerCase) {
  // The index is the one that vornelle_set_param and the six starting values use, so this table
  // also pins the parameters' order. The loop follows the rows, so a new parameter needs a row of
  // its own.
  const struct {
    int32_t index;
    const char* symbol;
  } rows[] = {{0, "waveform"}, {1, "strength"}, {2, "lowpass"},
              {3, "shape"},    {4, "decay"},    {5, "release"}};
  for (const auto& row : rows) EXPECT_STREQ(vornelle_param_symbol(row.index), row.symbol);
}
