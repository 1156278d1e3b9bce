// Writes the demo song, examples/demo.mid: chords, a melody, a fast arpeggio with short
// notes, velocities, a tempo change, the six sound controllers, and drums on channel 10
// (which the renderer leaves out unless asked). Run: make-demo-song examples/demo.mid
#include <cstdint>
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
constexpr int kDrumChannel = 9;  // MIDI channel 10

struct Event {
  int pulses;
  std::vector<uint8_t> bytes;
};
using Track = std::vector<Event>;

struct Writer {
  std::vector<Track> tracks;

  Track* NewTrack() {
    tracks.emplace_back();
    return &tracks.back();
  }
  // An event at or after the track's last one goes last; an earlier one goes before the events
  // already at its time (the order the committed file has always had).
  void Bytes(Track* t, int pulses, std::vector<uint8_t> bytes) {
    auto at = t->end();
    if (!t->empty() && pulses < t->back().pulses) {
      at = t->begin();
      while (at->pulses < pulses) ++at;
    }
    t->insert(at, Event{pulses, std::move(bytes)});
  }
  void Note(Track* t, int channel, int at, int length, int key, int velocity) {
    Bytes(t, at,
          {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key),
           static_cast<uint8_t>(velocity)});
    // Every other note ends with a note-on of velocity 0, the other common way.
    if (key % 2 == 0) {
      Bytes(t, at + length, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), 0});
    } else {
      Bytes(t, at + length, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 64});
    }
  }
  void Controller(Track* t, int at, int controller, int value) {
    Bytes(t, at,
          {static_cast<uint8_t>(0xB0 | kChordChannel), static_cast<uint8_t>(controller),
           static_cast<uint8_t>(value)});
  }
  void Tempo(Track* t, int at, int bpm) {
    const int us = 60000000 / bpm;
    Bytes(t, at,
          {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8),
           static_cast<uint8_t>(us)});
  }
};

void AppendBe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendVlq(std::vector<uint8_t>& out, uint32_t value) {
  int shift = 0;
  while (shift < 28 && (value >> (shift + 7)) != 0) shift += 7;
  for (; shift > 0; shift -= 7)
    out.push_back(static_cast<uint8_t>(((value >> shift) & 0x7F) | 0x80));
  out.push_back(static_cast<uint8_t>(value & 0x7F));
}

// Format 1, one chunk per track, every event with its own status byte, each track closed by an
// end-of-track event at its last event's time.
std::vector<uint8_t> FileBytes(const std::vector<Track>& tracks) {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
  AppendBe(out, 6, 4);
  AppendBe(out, 1, 2);
  AppendBe(out, static_cast<uint32_t>(tracks.size()), 2);
  AppendBe(out, kPpqn, 2);
  for (const Track& t : tracks) {
    std::vector<uint8_t> body;
    int last = 0;
    for (const Event& e : t) {
      AppendVlq(body, static_cast<uint32_t>(e.pulses - last));
      body.insert(body.end(), e.bytes.begin(), e.bytes.end());
      last = e.pulses;
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    AppendBe(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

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
  Writer w;
  w.tracks.reserve(5);  // the five tracks below; their pointers stay valid

  Track* tempo = w.NewTrack();
  w.Tempo(tempo, 0, 120);
  w.Bytes(tempo, 0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});  // 4/4
  w.Tempo(tempo, 4 * kBar, 132);                       // the second half moves on

  Track* chords = w.NewTrack();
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

  Track* melody = w.NewTrack();
  for (int bar = 0; bar < kBars; ++bar) {
    for (const MelodyNote& n : kMelody[bar]) {
      w.Note(melody, kMelodyChannel, bar * kBar + n.at * kSixteenth, n.length * kSixteenth - 10,
             n.key, n.velocity);
    }
  }

  // Sixteenths up and down through the chord from bar 3, each sounding half its length:
  // shorter than the renderer's default tick.
  Track* arp = w.NewTrack();
  for (int bar = 2; bar < kBars; ++bar) {
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int step = 0; step < 16; ++step) {
      const int key = kChords[bar][pattern[step % 8]] + 12 * (step / 8);
      w.Note(arp, kArpChannel, bar * kBar + step * kSixteenth, kSixteenth / 2, key,
             step % 4 == 0 ? 100 : 56);
    }
  }

  Track* drums = w.NewTrack();
  for (int beat = 0; beat < 4 * kBars; ++beat) {
    w.Note(drums, kDrumChannel, beat * kPpqn, kSixteenth, beat % 2 == 0 ? 36 : 38, 100);
  }

  const std::vector<uint8_t> bytes = FileBytes(w.tracks);
  FILE* f = std::fopen(argv[1], "wb");
  const bool written =
      f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f == nullptr || std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "make-demo-song: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
