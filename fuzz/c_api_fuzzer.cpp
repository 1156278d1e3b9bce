// Fuzzer over the C interface as a binding calls it: any 32-bit arguments, in any order, to
// live synths, the tables, the played period and songs (the file's bytes from the input too).
//
// Besides the sanitizers' findings it stops on a refusal without a problem text or with a
// code outside the documented ones, a rendered sample that is not finite or louder than the
// voices can be, a text that is not a short C string, and a song render that plays what it refused.
// Inputs (the first byte chooses):
//   synth:  a rate, then up to 64 calls of an operation byte and two 32-bit arguments (raw
//           MIDI messages among them);
//   period: four 32-bit settings;
//   song:   rate, bpm, ticks per beat, tail, six starting values, channels, then the file.
// A flag bit in the first byte keeps the rate or the song's settings in range, so that the
// fuzzer spends its time behind the checks as well as on them.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "c_api/vornelle.h"
#include "finding.h"

extern const char kFuzzerName[] = "C interface fuzzer";

namespace {

constexpr uint8_t kInRangeFlag = 0x80;
constexpr int32_t kOperations = 64;  // calls on one synth at most
// Songs longer than this many frames are loaded and checked but not played (time per input).
constexpr double kMostSongFrames = 2.0e6;
constexpr size_t kLongestText = 20;  // the machine's text buffer, terminator included
// Sixteen voices at the wave's peak (half of full scale) sum to 8 full scales; the half-band
// filter's taps (their magnitudes sum below 2) and the DC blocker (at most 2) can no more than
// quadruple that. Anything louder is a runaway, as a filter outside its range makes.
constexpr float kMostFullScales = 32.0f;

// What does not hold, with the interface's own account of its latest refusal.
void RequireOf(bool holds, const char* what) { Require(holds, what, vornelle_problem()); }

struct Reader {
  const uint8_t* p;
  size_t n;
  template <typename T>
  T Get() {
    T value{};
    const size_t k = sizeof(T) < n ? sizeof(T) : n;
    std::memcpy(&value, p, k);
    p += k;
    n -= k;
    return value;
  }
};

// A call's result: a refusal must come with one of the codes and a problem text.
void CheckResult(int32_t result) {
  if (result >= 0) return;
  RequireOf(result == VORNELLE_ERROR_ARGUMENT || result == VORNELLE_ERROR_MEMORY ||
                result == VORNELLE_ERROR_SONG || result == VORNELLE_ERROR_STOPPED ||
                result == VORNELLE_ERROR_FULL,
            "an undocumented code");
  RequireOf(vornelle_problem()[0] != '\0', "a refusal without a problem text");
}

void CheckText(const char* text) {
  if (text == nullptr) {
    RequireOf(vornelle_problem()[0] != '\0', "NULL without a problem text");
    return;
  }
  RequireOf(strnlen(text, kLongestText) < kLongestText, "a text longer than the machine's buffer");
}

void CheckOutput(const VornelleSynth* synth, int32_t frames) {
  const float* out = vornelle_output(synth);
  const float limit = kMostFullScales * static_cast<float>(vornelle_full_scale());
  for (int32_t i = 0; i < frames; ++i) {
    RequireOf(std::isfinite(out[i]), "a sample that is not finite");
    RequireOf(std::fabs(out[i]) <= limit, "a sample beyond what sixteen voices can make");
  }
}

void PlaySynth(Reader& r, uint8_t mode) {
  int32_t rate = r.Get<int32_t>();
  if (mode & kInRangeFlag)
    rate = 8000 + static_cast<int32_t>(static_cast<uint32_t>(rate) % 760001u);
  VornelleSynth* synth = vornelle_create(rate);
  if (synth == nullptr) {
    CheckText(nullptr);
    return;
  }
  for (int32_t i = 0; i < kOperations && r.n > 0; ++i) {
    const uint8_t op = r.Get<uint8_t>();
    const int32_t a = r.Get<int32_t>();
    const int32_t b = r.Get<int32_t>();
    switch (op % 10) {
      case 0:
        CheckResult(vornelle_set_param(synth, a, b));
        break;
      case 1:
        CheckResult(vornelle_note_on(synth, a, b));
        break;
      case 2:
        CheckResult(vornelle_note_off(synth, a));
        break;
      case 3:
        CheckResult(vornelle_controller(synth, a, b));
        break;
      case 4:
        CheckResult(vornelle_stop_all(synth));
        break;
      case 5: {
        // Mostly in range: a render of a few frames to the largest, now and then a wrong one.
        const int32_t frames =
            (op & 0x10) != 0 ? a : 1 + static_cast<int32_t>(static_cast<uint32_t>(a) % 4096u);
        const int32_t result = vornelle_render(synth, frames);
        CheckResult(result);
        if (result >= 0) CheckOutput(synth, frames);
        break;
      }
      case 6:
        CheckText(vornelle_value_text(synth, a, b));
        break;
      case 7:
        CheckResult(vornelle_controller_byte(a, b));
        CheckText(vornelle_param_name(a));
        CheckText(vornelle_preset_name(a));
        CheckResult(vornelle_preset_value(a, b));
        CheckResult(vornelle_param_min(a));
        break;
      case 8:
        CheckResult(vornelle_render(synth, 0));
        break;
      case 9: {
        // A raw message: `a` the status (a channel message's byte unless a flag bit is set),
        // `b` the data bytes and the offset, byte by byte.
        const int32_t status = (op & 0x10) != 0 ? a : 0x80 | (a & 0x7F);
        const int32_t data1 = b & 0xFF;
        const int32_t data2 = (b >> 8) & 0xFF;
        const int32_t offset = (op & 0x20) != 0 ? b >> 16 : (b >> 16) & 0xFFF;
        CheckResult(vornelle_midi(synth, status, data1, data2, offset));
        CheckResult(vornelle_midi_param(status, data1));
        break;
      }
    }
  }
  vornelle_destroy(synth);
}

void DrawPeriod(Reader& r, uint8_t mode) {
  int32_t settings[4];
  for (int32_t& s : settings) s = r.Get<int32_t>();
  if (mode & kInRangeFlag) {
    for (int32_t& s : settings) s &= 0xFF;
  }
  VornellePeriod* period = vornelle_period_create();
  if (period == nullptr) return;
  const int32_t result =
      vornelle_period_compute(period, settings[0], settings[1], settings[2], settings[3]);
  CheckResult(result);
  if (result == VORNELLE_OK) {
    const float* levels = vornelle_period_levels(period);
    for (int32_t h = 0; h <= vornelle_played_harmonics(); ++h) {
      RequireOf(std::isfinite(levels[h]), "a harmonic's level that is not finite");
    }
  }
  vornelle_period_destroy(period);
}

struct SongFrames {
  int64_t frames;
  int64_t most;
};

int32_t TakeFrames(void* user, const float* samples, int32_t count) {
  SongFrames& taken = *static_cast<SongFrames*>(user);
  for (int32_t i = 0; i < count; ++i)
    RequireOf(std::isfinite(samples[i]), "a song sample not finite");
  taken.frames += count;
  RequireOf(taken.frames <= taken.most, "a song rendered longer than its song and tail");
  return 0;
}

void PlaySong(Reader& r, uint8_t mode) {
  int32_t rate = r.Get<int32_t>();
  double bpm = r.Get<double>();
  int32_t ticksPerBeat = r.Get<int32_t>();
  double tail = r.Get<double>();
  uint8_t globals[6];
  for (uint8_t& g : globals) g = r.Get<uint8_t>();
  const int32_t channels = r.Get<int32_t>();
  if (mode & kInRangeFlag) {
    rate = 8000 + static_cast<int32_t>(static_cast<uint32_t>(rate) % 184001u);
    bpm = std::isfinite(bpm) ? 16.0 + std::fmod(std::fabs(bpm), 484.0) : 125.0;
    ticksPerBeat = 1 + static_cast<int32_t>(static_cast<uint32_t>(ticksPerBeat) % 32u);
    tail = std::isfinite(tail) ? std::fmod(std::fabs(tail), 2.0) : 1.0;
  }
  VornelleSong* song = vornelle_song_load(r.p, static_cast<int32_t>(r.n), channels);
  if (song == nullptr) {
    CheckText(nullptr);
    return;
  }
  const double seconds = vornelle_song_seconds(song);
  RequireOf(std::isfinite(seconds) && seconds >= 0.0, "a song of a bad length");
  const double most =
      (seconds + (std::isfinite(tail) ? std::fabs(tail) : 0.0) + 1.0) * (rate > 0 ? rate : 1);
  if (most <= kMostSongFrames) {
    // The render plays whole ticks and host blocks beyond the song's end and its tail.
    SongFrames taken{0, static_cast<int64_t>(most) + (int64_t{1} << 20)};
    const int32_t result =
        vornelle_song_render(song, rate, bpm, ticksPerBeat, tail, globals, TakeFrames, &taken);
    CheckResult(result);
    RequireOf(result == VORNELLE_OK || taken.frames == 0 || result == VORNELLE_ERROR_SONG,
              "a refused render that played");
  }
  vornelle_song_free(song);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r{data, size};
  const uint8_t mode = r.Get<uint8_t>();
  switch ((mode & ~kInRangeFlag) % 3) {
    case 0:
      PlaySynth(r, mode);
      break;
    case 1:
      DrawPeriod(r, mode);
      break;
    default:
      PlaySong(r, mode);
      break;
  }
  return 0;
}
