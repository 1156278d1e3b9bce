// Writes the demo song, examples/demo.mid: chords, a melody, a fast arpeggio with short
// notes, velocities, a tempo change, the six sound controllers, and drums on channel 10
// (which the renderer leaves out unless asked). Run: make-demo-song examples/demo.mid
#include <glib.h>  // before smf.h, which includes it inside extern "C"
#include <smf.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kPpqn = 480;
constexpr int kBar = 4 * kPpqn;
constexpr int kSixteenth = kPpqn / 4;
constexpr int kBars = 8;
constexpr int kChordChannel = 0;  // channels counted from 0 here: 0 is MIDI channel 1
constexpr int kMelodyChannel = 1;
constexpr int kArpChannel = 2;
constexpr int kDrumChannel = 9;   // MIDI channel 10

struct Writer {
  smf_t* smf;
  bool ok = true;

  smf_track_t* Track() {
    smf_track_t* t = smf_track_new();
    if (t == nullptr) {
      ok = false;
      return nullptr;
    }
    smf_add_track(smf, t);
    return t;
  }
  void Bytes(smf_track_t* t, int pulses, std::vector<unsigned char> bytes) {
    smf_event_t* e = smf_event_new_from_pointer(bytes.data(), static_cast<int>(bytes.size()));
    if (t == nullptr || e == nullptr) {
      ok = false;
      return;
    }
    smf_track_add_event_pulses(t, e, pulses);
  }
  void Note(smf_track_t* t, int channel, int at, int length, int key, int velocity) {
    Bytes(t, at, {static_cast<unsigned char>(0x90 | channel), static_cast<unsigned char>(key),
                  static_cast<unsigned char>(velocity)});
    // Every other note ends with a note-on of velocity 0, the other common way.
    if (key % 2 == 0) {
      Bytes(t, at + length, {static_cast<unsigned char>(0x90 | channel),
                             static_cast<unsigned char>(key), 0});
    } else {
      Bytes(t, at + length, {static_cast<unsigned char>(0x80 | channel),
                             static_cast<unsigned char>(key), 64});
    }
  }
  void Controller(smf_track_t* t, int at, int controller, int value) {
    Bytes(t, at, {static_cast<unsigned char>(0xB0 | kChordChannel),
                  static_cast<unsigned char>(controller), static_cast<unsigned char>(value)});
  }
  void Tempo(smf_track_t* t, int at, int bpm) {
    const int us = 60000000 / bpm;
    Bytes(t, at, {0xFF, 0x51, 0x03, static_cast<unsigned char>(us >> 16),
                  static_cast<unsigned char>(us >> 8), static_cast<unsigned char>(us)});
  }
};

// A minor, F major, C major, G major, twice; the last bar turns to E major.
const int kChords[kBars][4] = {
    {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 60, 64, 67}, {55, 59, 62, 67},
    {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}, {56, 59, 64, 68},
};

// Melody per bar: (start in sixteenths, length in sixteenths, key, velocity).
struct MelodyNote {
  int at, length, key, velocity;
};
const std::vector<MelodyNote> kMelody[kBars] = {
    {{0, 4, 76, 96}, {4, 2, 74, 72}, {6, 2, 72, 80}, {8, 6, 74, 100}, {14, 2, 72, 64}},
    {{0, 4, 72, 90}, {4, 4, 69, 70}, {8, 8, 77, 110}},
    {{0, 2, 76, 84}, {2, 2, 79, 84}, {4, 4, 84, 120}, {8, 4, 79, 76}, {12, 4, 76, 70}},
    {{0, 6, 74, 96}, {6, 2, 71, 60}, {8, 8, 74, 88}},
    {{0, 4, 81, 112}, {4, 4, 76, 80}, {8, 2, 72, 72}, {10, 2, 76, 72}, {12, 4, 81, 100}},
    {{0, 8, 77, 96}, {8, 4, 72, 70}, {12, 4, 69, 64}},
    {{0, 4, 71, 90}, {4, 4, 74, 84}, {8, 4, 79, 100}, {12, 4, 83, 116}},
    {{0, 16, 80, 104}},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-demo-song OUTPUT.mid\n");
    return 2;
  }
  Writer w{smf_new()};
  if (w.smf == nullptr || smf_set_ppqn(w.smf, kPpqn) != 0) return 1;

  smf_track_t* tempo = w.Track();
  w.Tempo(tempo, 0, 120);
  w.Bytes(tempo, 0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});  // 4/4
  w.Tempo(tempo, 4 * kBar, 132);                        // the second half moves on

  smf_track_t* chords = w.Track();
  for (int bar = 0; bar < kBars; ++bar) {
    for (int i = 0; i < 4; ++i) {
      w.Note(chords, kChordChannel, bar * kBar, kBar - 20, kChords[bar][i], 58 + 6 * i);
    }
  }
  // The final chord rings out.
  for (int key : {52, 56, 59, 64}) w.Note(chords, kChordChannel, kBars * kBar, 2 * kBar, key, 80);

  // Sound controllers, on the chords' channel: Strength rises through the first half while
  // Lowpass opens; Waveform, Shape, Decay and Release change in the second half.
  for (int beat = 0; beat < 16; ++beat) {
    w.Controller(chords, beat * kPpqn, 71, 20 + beat * 6);
    w.Controller(chords, beat * kPpqn, 72, 20 + beat * 4);
  }
  w.Controller(chords, 4 * kBar, 70, 37);
  w.Controller(chords, 6 * kBar, 73, 24);
  w.Controller(chords, 6 * kBar, 74, 50);
  w.Controller(chords, kBars * kBar, 75, 80);

  smf_track_t* melody = w.Track();
  for (int bar = 0; bar < kBars; ++bar) {
    for (const MelodyNote& n : kMelody[bar]) {
      w.Note(melody, kMelodyChannel, bar * kBar + n.at * kSixteenth, n.length * kSixteenth - 10,
             n.key, n.velocity);
    }
  }

  // Sixteenths up and down through the chord from bar 3, each sounding half its length:
  // shorter than the renderer's default tick.
  smf_track_t* arp = w.Track();
  for (int bar = 2; bar < kBars; ++bar) {
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int step = 0; step < 16; ++step) {
      const int key = kChords[bar][pattern[step % 8]] + 12 * (step / 8);
      w.Note(arp, kArpChannel, bar * kBar + step * kSixteenth, kSixteenth / 2, key,
             step % 4 == 0 ? 100 : 56);
    }
  }

  smf_track_t* drums = w.Track();
  for (int beat = 0; beat < 4 * kBars; ++beat) {
    w.Note(drums, kDrumChannel, beat * kPpqn, kSixteenth, beat % 2 == 0 ? 36 : 38, 100);
  }

  if (!w.ok || smf_save(w.smf, argv[1]) != 0) {
    std::fprintf(stderr, "make-demo-song: cannot write %s\n", argv[1]);
    smf_delete(w.smf);
    return 1;
  }
  smf_delete(w.smf);
  return 0;
}
