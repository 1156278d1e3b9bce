// Render paths: every fast path gives the plain path's floats and voice state, call by call.
#include "dsp/render_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exports/exports.h"
#include "machine/machine.h"
#include "support/machine_fixture.h"
#include "support/machine_state.h"

namespace {

// Drives several identical machines through the same writes and renders, each on its own render
// path, and demands the same floats, result flag and state from all of them. PathRig owns the
// machines and their shared timing; Each applies a change to every machine, and RenderAndCompare
// renders once on each and measures the rest against the plain one. State carries over from call
// to call, so every change must go through Each or the shared timing, or the machines drift apart.
// The tests feed the rig hand-written states, every count of sounding voices, and random sessions.
struct PathCase {
  RenderPath path;
  const char* name;
};

// Every path the machine can take; Machine::Render stands for the run-time choice.
const PathCase kFastPaths[] = {
    {RenderPath::kSse2, "Sse2"},
    {RenderPath::kAvx2, "Avx2"},
};

// The bank points at the machine's own filters, so a render advances the machine itself. It is
// built anew for each call, which lets a changed track count take effect at the next render.
// phaseScale comes from outside the machine, so all machines of a rig use the same value.
RenderBank BankOf(Machine& m) {
  return RenderBank{m.voices, m.ActiveTracks(), phaseScale, &m.halfband, &m.dc};
}

// One machine per path, created, driven and inspected identically. Slot 0 renders on the plain
// path, slot 1 through Machine::Render, the rest on the fast paths this CPU runs.
class PathRig {
 public:
  PathRig(int32_t rate, int32_t samplesPerTick, int32_t tracks) {
    timing_.samplesPerSecond = rate;
    timing_.samplesPerTick = samplesPerTick;
    paths_.push_back(RenderPath::kPlain);
    paths_.push_back(RenderPath::kPlain);  // stands for Machine::Render
    for (const PathCase& c : kFastPaths) {
      if (RenderPathAvailable(c.path)) paths_.push_back(c.path);
    }
    // machines_[i] renders on paths_[i], so both lists keep the same order. The timing pointer is
    // set before Initialise, and the track count after it.
    for (size_t i = 0; i < paths_.size(); ++i) {
      Machine* m = static_cast<Machine*>(CreateMachine());
      m->timing = &timing_;
      m->Initialise(0);
      m->SetTrackCount(tracks);
      ClearBlocks(*m);
      machines_.push_back(m);
    }
  }
  ~PathRig() {
    // The machines come from CreateMachine, so they are released through Destroy with the freeing
    // flag rather than by delete.
    for (Machine* m : machines_) m->Destroy(kDestroyFree);
  }
  // Each machine holds a pointer to this rig's timing_ and is destroyed by this rig; a copy would
  // destroy the same machines twice.
  PathRig(const PathRig&) = delete;
  PathRig& operator=(const PathRig&) = delete;

  // Applies `change` to every machine, as the host would between renders.
  template <typename Change>
  void Each(Change change) {
    // The change runs once per machine, so it must write the same values every time. Random
    // choices are drawn before the call, not inside it.
    for (Machine* m : machines_) change(*m);
  }

  // One object serves all machines, so a single write here reaches every one of them.
  HostTiming& Timing() { return timing_; }
  Machine& Reference() { return *machines_[0]; }

  // Renders `frames` on every path and reports the first disagreement with the plain path.
  ::testing::AssertionResult RenderAndCompare(int32_t frames) {
    // One slot more than the frames asked for. Both buffers start at 12345, so a path that writes
    // past the end, or leaves a frame unwritten that the plain path fills, differs from the
    // expected buffer.
    const size_t size = static_cast<size_t>(frames > 0 ? frames : 0) + 1;
    std::vector<float> expected(size, 12345.0f);
    const bool expectedFlag =
        RenderBlock(RenderPath::kPlain, BankOf(*machines_[0]), expected.data(), frames);
    for (size_t p = 1; p < machines_.size(); ++p) {
      const std::string name = p == 1 ? "Machine::Render" : PathName(paths_[p]);
      std::vector<float> got(size, 12345.0f);
      // Slot 1 lets the machine choose its path; its entry in paths_ is only a placeholder that
      // keeps the indices aligned.
      const bool flag = p == 1 ? machines_[p]->Render(got.data(), frames, 0)
                               : RenderBlock(paths_[p], BankOf(*machines_[p]), got.data(), frames);
      if (flag != expectedFlag) return ::testing::AssertionFailure() << name << ": result flag";
      for (size_t j = 0; j < size; ++j) {
        if (!SameFloat(got[j], expected[j])) {
          return ::testing::AssertionFailure() << name << ": frame " << j << " of " << frames
                                               << " is " << got[j] << ", plain " << expected[j];
        }
      }
      // State is compared after every call, so a divergence is reported at the call that caused
      // it, even when the floats of that call still agree.
      const std::string state = StateDifference(*machines_[p], *machines_[0]);
      if (!state.empty()) return ::testing::AssertionFailure() << name << ": " << state;
    }
    return ::testing::AssertionSuccess();
  }

  // Counts the plain slot and the Machine::Render slot too: with SSE2 as the only fast path it is
  // 3.
  size_t PathCount() const { return paths_.size(); }

 private:
  static std::string PathName(RenderPath path) {
    for (const PathCase& c : kFastPaths) {
      if (c.path == path) return c.name;
    }
    return "plain";
  }

  HostTiming timing_{};
  std::vector<RenderPath> paths_;
  std::vector<Machine*> machines_;
};

TEST(RenderPaths, PlainAndSse2AreAlwaysAvailable) {
  EXPECT_TRUE(RenderPathAvailable(RenderPath::kPlain));
  EXPECT_TRUE(RenderPathAvailable(RenderPath::kSse2));
  EXPECT_NE(FastestRenderPath(), RenderPath::kPlain);
  if (RenderPathAvailable(RenderPath::kAvx2)) {
    EXPECT_EQ(FastestRenderPath(), RenderPath::kAvx2);
  } else {
    std::printf("this CPU has no AVX2: only the SSE2 path is compared\n");
  }
}

// Sets up one situation by writing machine state directly, renders, and compares.
struct StateCase {
  // setUp is a plain function pointer, so the lambdas in the table cannot capture anything; each
  // writes its numbers out in full.
  const char* why;
  int32_t tracks;
  void (*setUp)(Machine&);
  int32_t frames[4];  // render calls, 0 ends the list early
};

// Clearing first leaves this track's note as the only one to apply; clearing again afterwards
// keeps a later ApplyParameters from starting it a second time.
void Play(Machine& m, int32_t track, uint8_t note, uint8_t velocity, uint8_t delay) {
  ClearBlocks(m);
  m.tracks[track].note = note;
  m.tracks[track].velocity = velocity;
  m.tracks[track].delay = delay;
  m.ApplyParameters();
  ClearBlocks(m);
}

void SixteenNotes(Machine& m) {
  ClearBlocks(m);
  for (int32_t t = 0; t < kVoices; ++t) {
    // The low digit stays within 1 to 12 and the high digit within 3 to 7: track 7 gets 0x31 +
    // 0x20 + 7 = 0x58. Velocities run from 8 to 128 and delays from 0 to 105, so the voices differ
    // in pitch, level and start.
    m.tracks[t].note = static_cast<uint8_t>(0x31 + 0x10 * (t % 5) + t % 12);
    m.tracks[t].velocity = static_cast<uint8_t>(8 * t + 8);
    m.tracks[t].delay = static_cast<uint8_t>(t * 7);
  }
  m.ApplyParameters();
  ClearBlocks(m);
}

const StateCase kStateCases[] = {
    {"one note: attack over two chunks, then decay",
     1,
     [](Machine& m) { Play(m, 0, 0x4A, 128, kNoValue); },
     {8, 8, 8, 256}},
    {"attack ends inside a chunk (countdown leaves 21 samples of it)",
     1,
     [](Machine& m) {
       // The half-band filter takes two samples per frame, so the first call of 8 frames uses 16
       // of the 21 and the second ends the attack after 5 more, between the two samples of a
       // frame.
       m.voices[0].attackLeft = 21;
       m.voices[0].frequency = 440.0;
     },
     {8, 8, 0, 0}},
    {"a negative attackLeft (never set by the machine) attacks on every sample",
     1,
     [](Machine& m) {
       m.voices[0].frequency = 300.0;
       m.voices[0].released = false;
       m.voices[0].attackLeft = -5;
     },
     {8, 8, 0, 0}},
    {"note off during the attack switches to release at once",
     2,
     [](Machine& m) {
       Play(m, 1, 0x4A, 100, kNoValue);
       m.voices[1].attackLeft = 5;
       m.voices[1].released = true;
     },
     {3, 8, 100, 0}},
    {"voices at and beyond the track count keep their countdowns",
     3,
     [](Machine& m) {
       // The count is raised while the notes are applied, so that all sixteen tracks take theirs,
       // then lowered to leave voices 3 to 15 outside it with countdowns pending.
       m.SetTrackCount(16);
       SixteenNotes(m);
       m.SetTrackCount(3);
     },
     {64, 64, 0, 0}},
    {"track count 0 still renders voice 0",
     0,
     [](Machine& m) {
       // The note is applied with one active track; only then does the count drop to 0.
       m.SetTrackCount(1);
       Play(m, 0, 0x52, 90, kNoValue);
       m.SetTrackCount(0);
     },
     {20, 0, 0, 0}},
    {"track count above 16 renders the 16 voices",
     40,
     [](Machine& m) {
       m.SetTrackCount(16);
       SixteenNotes(m);
       m.SetTrackCount(40);
     },
     {256, 256, 256, 0}},
    {"sixteen voices, every fifth released, five lanes in attack",
     16,
     [](Machine& m) {
       SixteenNotes(m);
       for (int32_t t = 0; t < kVoices; t += 5) m.voices[t].released = true;
       // Voices 1, 4, 7, 10 and 13 get 3, 12, 21, 30 and 39 attack samples, so the attacks end at
       // different points. Voice 10 is also among the released ones.
       for (int32_t t = 1; t < kVoices; t += 3) m.voices[t].attackLeft = 3 * t;
       // With no start pending and a frequency set by hand, all sixteen voices sound from the
       // first sample.
       for (Voice& v : m.voices) v.countdown = kNothingPending, v.frequency = 100.0 + v.target;
     },
     {1, 7, 256, 0}},
    {"thirteen voices: two groups of eight, the second half empty",
     13,
     [](Machine& m) {
       m.SetTrackCount(16);
       SixteenNotes(m);
       m.SetTrackCount(13);
     },
     {100, 300, 0, 0}},
    {"one long call: notes start late in it and a released voice falls silent deep inside it",
     16,
     [](Machine& m) {
       SixteenNotes(m);  // the last countdowns run out some 4500 frames in
       m.voices[2].countdown = kNothingPending;
       m.voices[2].frequency = 330.0;
       m.voices[2].released = true;
       m.voices[2].level = 0.01f;
       // Two samples per frame make 3500 frames 7000 multiplications: 0.01 * 0.999^7000 is about
       // 9e-6.
       m.shared.releaseMul = 0.999f;  // below the silence level after about 3500 frames
     },
     {5000, 3, 0, 0}},
    {"release fades a voice below the silence level within a chunk",
     1,
     [](Machine& m) {
       m.voices[0].frequency = 220.0;
       m.voices[0].released = true;
       m.voices[0].level = 1.2e-5f;
       // 20 frames are 40 samples, and 0.9^40 is about 0.015, so the level falls from 1.2e-5 to
       // about 1.8e-7 within the first call.
       m.shared.releaseMul = 0.9f;
     },
     {20, 20, 0, 0}},
    {"extreme table entries: the products of the interpolation at their limits",
     4,
     [](Machine& m) {
       // The loop includes index kWaveLength, the entry after the last full step. Neighbours
       // differ by 65535, the widest gap two 16-bit values can have, which a signed 16-bit
       // difference cannot hold.
       for (int32_t i = 0; i <= kWaveLength; ++i) {
         m.shared.wavetable.sample[i] = static_cast<int16_t>(i % 2 == 0 ? 32767 : -32768);
       }
       // Entry 7 would be -32768; at 0 it adds steps of 32767 on both sides, the largest positive
       // signed 16-bit value.
       m.shared.wavetable.sample[7] = 0;
       for (int32_t t = 0; t < 4; ++t) {
         m.voices[t].frequency = 3000.0 + 77.7 * t;
         m.voices[t].level = 1.0f;
         m.voices[t].phase = 0x1234567u * t;
       }
       m.shared.shape = 128;
     },
     {64, 0, 0, 0}},
    {"shape outside a 16-bit residue modulo 2^20 renders plainly",
     2,
     [](Machine& m) {
       Play(m, 0, 0x4A, 128, kNoValue);
       // 70000 is above 65535, so it does not fit in 16 bits.
       m.shared.shape = 70000;
     },
     {64, 0, 0, 0}},
    {"negative shape: a residue just below 2^20",
     2,
     [](Machine& m) {
       Play(m, 0, 0x4A, 128, kNoValue);
       // Modulo 2^20 this is 1048576 - 3 = 1048573.
       m.shared.shape = -3;
     },
     {64, 0, 0, 0}},
    {"increments outside 0..2^31: huge and negative frequencies",
     3,
     [](Machine& m) {
       m.voices[0].frequency = 1e15;
       m.voices[1].frequency = -440.0;
       m.voices[2].frequency = 1e300;
       // No note was played, so the levels are written by hand to make these voices audible in the
       // comparison.
       for (int32_t t = 0; t < 3; ++t) m.voices[t].level = 0.5f;
     },
     {16, 0, 0, 0}},
    {"idle with a filter tail: the drained blocker's float products",
     1,
     [](Machine& m) {
       m.halfband.z[2] = 300.0f;
       m.dc.prevIn = -2.0f;
       m.dc.prevOut = 1000.0f;
     },
     {3, 256, 256, 0}},
    {"idle with a subnormal tail", 1, [](Machine& m) { m.dc.prevOut = 1e-40f; }, {256, 0, 0, 0}},
};

TEST(RenderPaths, StateCasesMatchThePlainPath) {
  for (const StateCase& c : kStateCases) {
    SCOPED_TRACE(c.why);
    // A new rig for each case, so no voice or filter state leaks from one row into the next. The
    // tick is an eighth of a second, 44100 / 8 rounded down.
    PathRig rig(44100, 5512, c.tracks);
    rig.Each(c.setUp);
    for (int32_t frames : c.frames) {
      if (frames == 0) break;
      ASSERT_TRUE(rig.RenderAndCompare(frames));
    }
  }
}

// Every count of sounding voices, 1 to 16, through the attack, the decay, a release and the
// silence that ends it: the bank's strategies (along time for a few voices, across lanes above)
// and every lane count meet the plain path at each count.
TEST(RenderPaths, EveryVoiceCountMatchesThePlainPath) {
  for (int32_t voices = 1; voices <= kVoices; ++voices) {
    SCOPED_TRACE("sounding voices: " + std::to_string(voices));
    PathRig rig(44100, 5512, kVoices);
    rig.Each([voices](Machine& m) {
      ClearBlocks(m);
      m.global.release = 0;  // the shortest release, so that the voices fall silent in the run
      // 7 and 16 share no factor, so no track is used twice: three voices take tracks 0, 7 and 14,
      // and sixteen take them all.
      for (int32_t t = 0; t < voices; ++t) {
        // Tracks spread over the bank, so that lanes are packed from voices with gaps between.
        const int32_t track = (t * 7) % kVoices;
        m.tracks[track].note = static_cast<uint8_t>(0x21 + 0x10 * (t % 6) + t % 12);
        m.tracks[track].velocity = static_cast<uint8_t>(40 + 5 * t);
        m.tracks[track].delay = 0;
      }
      m.ApplyParameters();
      ClearBlocks(m);
    });
    for (int32_t frames : {5, 256, 1000}) ASSERT_TRUE(rig.RenderAndCompare(frames));
    rig.Each([](Machine& m) { m.StopAll(); });
    for (int32_t frames : {256, 4096, 64}) ASSERT_TRUE(rig.RenderAndCompare(frames));
    // Track 0 is used at every count, so voice 0 has always sounded. Without this check the run
    // could stop short of the silence it is meant to cover and still pass.
    ASSERT_EQ(rig.Reference().voices[0].frequency, 0.0) << "the release should end in the run";
  }
}

// Random host sessions: parameter writes, notes with delays, track counts, StopAll, renders
// of any length, and re-initialisation at other rates.
class RandomSession {
 public:
  explicit RandomSession(uint32_t seed) : rng_(seed) {}

  // Both bounds are included. The engine's sequence is fixed by the standard but the
  // distribution's is not, so a seed repeats its session only with the same standard library.
  int32_t Pick(int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng_);
  }
  bool Chance(int32_t percent) { return Pick(0, 99) < percent; }

  // 44100 and 48000 stand twice, so each comes up in a fifth of the draws. At the low end the
  // blocker's formula 1 - 190 / rate gives about 0.005 for 191 and -4.14 for 37, far from the
  // usual values just below 1.
  int32_t Rate() {
    static const int32_t kRates[] = {44100, 48000, 44100, 48000, 22050,
                                     96000, 8000,  191,   37,    44101};
    return kRates[Pick(0, sizeof kRates / sizeof kRates[0] - 1)];
  }

  uint8_t Byte(int32_t lo, int32_t hi) {
    return Chance(50) ? kNoValue : static_cast<uint8_t>(Pick(lo, hi));
  }

  // The limits are cumulative: 40 percent no note, 10 percent note off, 45 percent a note from
  // 0x01 to 0x9C with a low digit of 1 to 12, and 5 percent an arbitrary byte.
  uint8_t Note() {
    const int32_t kind = Pick(0, 99);
    if (kind < 40) return kNoNote;
    if (kind < 50) return kNoteOff;
    if (kind < 95) return static_cast<uint8_t>(16 * Pick(0, 9) + Pick(1, 12));
    return static_cast<uint8_t>(Pick(1, 254));  // bytes outside the note range
  }

  // One tick's writes, the same bytes for every machine.
  void WriteBlocks(Machine& m, const GlobalParams& g, const TrackParams* t) {
    m.global = g;
    for (int32_t i = 0; i < kVoices; ++i) m.tracks[i] = t[i];
  }

  // One roll picks the action: 25 percent parameter writes, 4 StopAll, 5 a new track count, 2 a
  // new rate, and the other 64 a render. Renders are only queued here; the test runs them and
  // names the session and step on failure.
  void Step(PathRig& rig) {
    const int32_t action = Pick(0, 99);
    if (action < 25) {
      GlobalParams g;
      g.waveform = Byte(0, 254);
      g.strength = Chance(20) ? Byte(0, 254) : kNoValue;
      g.lowpass = Chance(20) ? Byte(0, 254) : kNoValue;
      g.shape = Byte(0, 254);
      g.decay = Byte(0, 254);
      g.release = Byte(0, 254);
      // Half of the writes leave waveform, strength and lowpass alone together, so that shape,
      // decay and release also change without them.
      if (Chance(50)) g.waveform = g.strength = g.lowpass = kNoValue;
      TrackParams t[kVoices];
      for (TrackParams& p : t) {
        p.note = Note();
        p.velocity = Chance(70) ? Byte(0, 128) : Byte(0, 254);
        p.delay = Chance(50) ? kNoValue : static_cast<uint8_t>(Pick(0, Chance(80) ? 127 : 254));
      }
      rig.Each([&](Machine& m) {
        WriteBlocks(m, g, t);
        m.ApplyParameters();
        ClearBlocks(m);
      });
    } else if (action < 29) {
      rig.Each([](Machine& m) { m.StopAll(); });
    } else if (action < 34) {
      // The range reaches below 0 and above the 16 voices on purpose, as both ends must be handled
      // alike on every path.
      const int32_t tracks = Pick(-2, 20);
      rig.Each([&](Machine& m) { m.SetTrackCount(tracks); });
    } else if (action < 36) {
      // The shared timing is changed first, then every machine is initialised again under it.
      rig.Timing().samplesPerSecond = Rate();
      rig.Timing().samplesPerTick = Pick(1, 30000);
      rig.Each([](Machine& m) { m.Initialise(0); });
    } else {
      // Lengths lie on and to either side of 8, 16 and 256, where a path working in groups changes
      // over to its remainder; 0 asks for no frames.
      static const int32_t kFrames[] = {0,  1,  2,  3,  7,   8,   9,   15,
                                        16, 17, 20, 64, 255, 256, 257, 600};
      frames_.push_back(kFrames[Pick(0, sizeof kFrames / sizeof kFrames[0] - 1)]);
    }
  }

  // The render lengths chosen by Step and not yet rendered.
  std::vector<int32_t> TakeRenders() {
    std::vector<int32_t> f;
    // The swap leaves the queue empty, so no length is rendered twice.
    f.swap(frames_);
    return f;
  }

 private:
  std::mt19937 rng_;
  std::vector<int32_t> frames_;
};

TEST(RenderPaths, RandomSessionsMatchThePlainPath) {
  constexpr int32_t kSessions = 400;
  constexpr int32_t kStepsPerSession = 120;
  for (int32_t s = 0; s < kSessions; ++s) {
    // The multiplier is odd, so modulo 2^32 every session number gives a different seed.
    RandomSession session(static_cast<uint32_t>(s) * 2654435761u + 1u);
    const int32_t rate = s % 2 == 0 ? 44100 : session.Rate();
    PathRig rig(rate, session.Pick(100, 20000), session.Pick(0, 17));
    // Plain, Machine::Render and at least one fast path; with fewer, the sessions would compare no
    // fast path directly.
    ASSERT_GE(rig.PathCount(), 3u);
    for (int32_t step = 0; step < kStepsPerSession; ++step) {
      session.Step(rig);
      for (int32_t frames : session.TakeRenders()) {
        ASSERT_TRUE(rig.RenderAndCompare(frames)) << "session " << s << " step " << step;
      }
    }
  }
}

}  // namespace
