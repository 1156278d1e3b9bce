// The scripts the plug-in's tests play.
#include "scripts.h"

#include <cmath>
#include <cstdint>

namespace {
// Both numbers travel in an ordinary control change message; MIDI reserves them for channel mode
// messages, which are sent here with the value 0.
constexpr uint8_t kAllSoundOff = 120;
constexpr uint8_t kAllNotesOff = 123;
}  // namespace

// Events and controls must be listed in rising frame order, since Play walks each list once and
// never goes back.
std::vector<Script> SteadyScripts() {
  std::vector<Script> s;
  s.push_back(
      Script{"one note between block edges", 12000, {NoteOn(100, 57, 100), NoteOff(5000, 57)}, {}});
  // Pairs such as 63 and 64, or 4095 and 4096, put one note on the last frame of a block and the
  // next on the first frame of the following one, for blocks of 64 or 4096 frames.
  s.push_back(Script{"notes on block edges",
                     14000,
                     {NoteOn(0, 60, 127), NoteOn(63, 64, 90), NoteOn(64, 67, 60),
                      NoteOn(999, 48, 30), NoteOn(1000, 72, 127), NoteOn(4095, 55, 100),
                      NoteOn(4096, 79, 10), NoteOff(6000, 60), NoteOff(6001, 64), NoteOff(7000, 67),
                      NoteOff(8191, 48), NoteOff(8192, 72), NoteOff(9000, 55), NoteOff(9001, 79)},
                     {}});
  // Three messages share frame 2000 and count in the order listed: key 70 starts, all notes off
  // arrives on channel 2, where no note was started, and then key 64 starts.
  s.push_back(Script{"all notes off and all sound off",
                     12000,
                     {NoteOn(0, 57, 127), NoteOn(10, 61, 100, 1), NoteOn(2000, 70, 127),
                      Controller(2000, kAllNotesOff, 0, 2), NoteOn(2000, 64, 127),
                      NoteOn(4000, 65, 80), Controller(7000, kAllSoundOff, 0), NoteOff(7500, 64),
                      NoteOn(8000, 67, 127), NoteOff(10000, 67)},
                     {{0, kStrength, 0.0f}}});
  // The starts run from frame 0 to 800 and the ends from 3000 to 3160, so all seventeen keys, 40
  // to 56, are held together in between.
  std::vector<MidiEvent> many;
  for (int i = 0; i < 17; ++i) many.push_back(NoteOn(i * 50, static_cast<uint8_t>(40 + i), 100));
  for (int i = 0; i < 17; ++i) many.push_back(NoteOff(3000 + i * 10, static_cast<uint8_t>(40 + i)));
  s.push_back(Script{"seventeen notes on sixteen voices", 6000, many, {{0, kShape, 64.0f}}});
  // The keys are released in the order of channels 1, 0, 2, not the order they started in, so a
  // note off matched by key alone would end the wrong note.
  s.push_back(Script{"one key on three channels",
                     8000,
                     {NoteOn(10, 57, 1, 0), NoteOn(20, 57, 64, 1), NoteOn(30, 57, 127, 2),
                      NoteOff(2000, 57, 1), NoteOff(3000, 57, 0), NoteOff(4000, 57, 2)},
                     {{0, kWaveform, 9.0f}, {0, kLowpass, 30.0f}, {0, kDecay, 0.0f}}});
  return s;
}

std::vector<Script> ChangingScripts() {
  std::vector<Script> s;
  // Some values are fractions or lie outside the range, such as 300 for the lowpass and -5 for the
  // release. A change waits for the next run: in blocks of 256, the one at 4100 is taken at 4352.
  s.push_back(Script{"controls move between runs",
                     10000,
                     {NoteOn(0, 57, 127), NoteOn(2500, 64, 100), NoteOff(6500, 57),
                      NoteOff(6600, 64), NoteOn(7100, 60, 127), NoteOff(9000, 60)},
                     {{0, kWaveform, 7.0f},
                      {0, kStrength, 100.0f},
                      {0, kLowpass, 20.0f},
                      {2000, kShape, 64.0f},
                      {3000, kLowpass, 300.0f},
                      {4100, kWaveform, 40.6f},
                      {5000, kDecay, 0.4f},
                      {6000, kRelease, -5.0f},
                      {7000, kStrength, 64.5f}}});
  s.push_back(
      Script{"short and repeated notes",
             9000,
             {NoteOn(500, 57, 127), NoteOff(500, 57), NoteOn(1500, 62, 100), NoteOff(1501, 62),
              NoteOn(3000, 57, 127), NoteOff(4000, 57), NoteOn(4000, 57, 64), NoteOn(6000, 57, 90),
              NoteOn(6000, 57, 90), NoteOff(7000, 57), NoteOff(7001, 57)},
             {}});
  // In blocks of 256 the changes at 1000 and 1003 both land before the run at 1024, so 6 replaces
  // -60 unheard; blocks of one frame play both. Later values go beyond the range, and one is not a
  // number.
  s.push_back(Script{"volume moves between runs",
                     12000,
                     {NoteOn(0, 57, 127), NoteOn(10, 64, 90), NoteOff(9000, 57), NoteOff(9000, 64)},
                     {{0, kPortVolume, -6.0f},
                      {1000, kPortVolume, -60.0f},
                      {1003, kPortVolume, 6.0f},
                      {3000, kPortVolume, 40.0f},
                      {4000, kPortVolume, std::nanf("")},
                      {5000, kPortVolume, -200.0f},
                      {6000, kPortVolume, -0.5f},
                      {8000, kPortVolume, 0.0f}}});
  return s;
}
