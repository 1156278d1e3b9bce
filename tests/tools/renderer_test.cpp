// vornelle-render end to end: the built program and the built machine library, run as a user
// runs them, on MIDI files made here, by abc2midi and by the demo song's program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "midi_bytes.h"
#include "render_run.h"
#include "version.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPpqn = 480;
constexpr uint32_t kHalfSecondTempo = 500000;  // 120 BPM
constexpr int kRate = 48000;
constexpr int kFramesPerPulse = 50;  // 48000 frames/s over 960 pulses/s at 120 BPM
constexpr int kChunk = 8;            // the machine starts notes on 8-frame chunk edges

// Settings whose wave is a plain sine: only the first harmonic (Lowpass 2) of the sawtooth
// (Strength 0), read back near the middle of the table where it is a straight line (Shape 1).
const std::vector<std::string> kSineSettings = {"--strength", "0",       "--lowpass",
                                                "2",          "--shape", "1"};

// 10^(-1/20): the peak of a normalised file, full scale 1.0.
const double kMinusOneDb = std::pow(10.0, -1.0 / 20.0);

float Peak(const std::vector<float>& x) {
  float top = 0.0f;
  for (float v : x) top = std::max(top, std::fabs(v));
  return top;
}

// The number that follows `before` in `text`, or NaN.
double NumberAfter(const std::string& text, const std::string& before) {
  const size_t at = text.find(before);
  if (at == std::string::npos) return std::nan("");
  return std::strtod(text.c_str() + at + before.size(), nullptr);
}

int CountLines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// Frequency from the rising zero crossings in [from, to), each placed between its two samples.
double MeasuredPitch(const std::vector<float>& x, size_t from, size_t to, int rate) {
  double first = -1.0;
  double last = -1.0;
  int crossings = 0;
  for (size_t i = from + 1; i < to && i < x.size(); ++i) {
    if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
      const double t = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0.0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * rate / (last - first);
}

double MidiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

class RendererTest : public RenderRun {};

// The shortest text that reads back as `v`: the renderer's messages show numbers so.
std::string Exact(double v) {
  char s[32];
  const std::to_chars_result r = std::to_chars(s, s + sizeof s, v);
  return std::string(s, r.ptr);
}
// The next value past `v` toward `toward`: one step past a range's end of a real number.
std::string Past(double v, double toward) { return Exact(std::nextafter(v, toward)); }
constexpr double kInf = std::numeric_limits<double>::infinity();

// The ranges of the integer options and the parameters, as --help documents them.
struct IntRange {
  const char* option;
  int64_t low;
  int64_t high;
};
const IntRange kIntRanges[] = {
    {"--rate", 8000, 192000}, {"--tpb", 1, 32},
    {"--jobs", 1, 256},       {"--waveform", 0, 128},
    {"--strength", 0, 128},   {"--lowpass", 2, 129},
    {"--shape", 1, 128},      {"--decay", 0, 128},
    {"--release", 0, 127},    {"--wav-data-limit", 1, 0xFFFFFFFFll - 4096},
};
struct RealRange {
  const char* option;
  double low;
  double high;
  const char* unit;  // after the range in the message
};
const RealRange kRealRanges[] = {
    {"--bpm", 16.0, 500.0, ""},
    {"--gain", -60.0, 40.0, " dB"},
    {"--tail", 0.0, 600.0, " seconds"},
};

// One note, on at pulse `onPulse` and off a second later; the song ends with the note off.
std::vector<uint8_t> OneNote(int key, uint32_t onPulse, int velocity = 127) {
  TrackBytes t;
  t.Tempo(0, kHalfSecondTempo).NoteOn(onPulse, 0, key, velocity).NoteOff(2 * kPpqn, 0, key).End();
  return MidiFile(0, kPpqn, {t});
}

TEST_F(RendererTest, OneNoteSoundsItsPitchAtItsTimeThenSilence) {
  // Pulse 963 is frame 48150: tick 8 of 5760 frames (48000 Hz, 125 BPM, 4 ticks per beat)
  // plus 2070 frames, exactly 46 Delay steps of 45 frames.
  constexpr uint32_t kOnPulse = 963;
  constexpr size_t kOnFrame = kOnPulse * kFramesPerPulse;
  constexpr size_t kOffFrame = kOnFrame + 2 * kPpqn * kFramesPerPulse;
  for (int key : {57, 69, 76}) {
    SCOPED_TRACE(key);
    const std::string song = Write("one.mid", OneNote(key, kOnPulse));
    std::vector<std::string> args = {song,       "-o",     Path("one.wav"), "--format",
                                     "wavfloat", "--rate", "48000"};
    args.insert(args.end(), kSineSettings.begin(), kSineSettings.end());
    const Outcome r = Render(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 played, 0 skipped, 0 stolen"), std::string::npos) << r.out;
    const Audio a = ReadAudio(Path("one.wav"));
    ASSERT_EQ(a.rate, kRate);
    ASSERT_GT(a.samples.size(), kOffFrame);

    size_t onset = 0;
    while (onset < a.samples.size() && a.samples[onset] == 0.0f) ++onset;
    EXPECT_LE(onset, kOnFrame);
    EXPECT_GT(onset, kOnFrame - kChunk);

    const double hz =
        MeasuredPitch(a.samples, kOnFrame + kRate / 10, kOffFrame - kRate / 100, kRate);
    EXPECT_NEAR(hz, MidiHz(key), MidiHz(key) * 0.001);

    // Release 32 falls below the machine's silence level within about 800 frames; the file
    // stops at the end of the host block in which Render first reports silence.
    EXPECT_LT(a.samples.size(), kOffFrame + kRate / 20);
    float tail = 0.0f;
    for (size_t i = kOffFrame + kRate / 40; i < a.samples.size(); ++i) {
      tail = std::max(tail, std::fabs(a.samples[i]));
    }
    EXPECT_LT(tail, 1e-4f);  // below -80 dBFS
  }
}

TEST_F(RendererTest, TheTailIsCapped) {
  const std::string song = Write("one.mid", OneNote(69, 0));
  // Release 127 takes minutes to fall silent; the tail stops it a quarter second after the end.
  const Outcome r = Render(
      {song, "-o", Path("one.wav"), "--rate", "48000", "--release", "127", "--tail", "0.25"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAudio(Path("one.wav")).samples.size(),
            static_cast<size_t>(2 * kPpqn * kFramesPerPulse + kRate / 4));
}

TEST_F(RendererTest, FormatsFollowTheNameOrTheOption) {
  const std::string song = Write("one.mid", OneNote(69, 0));
  const struct {
    const char* file;
    const char* format;
    int expected;
  } rows[] = {
      {"a.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"a.flac", nullptr, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {"b.WAV", "wav24", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      {"c.wav", "wavfloat", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT},  // players expect it for float
      {"d.flac", "flac24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
  };
  size_t frames = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    std::vector<std::string> args = {song, "-o", Path(row.file), "--rate", "22050"};
    if (row.format != nullptr) {
      args.push_back("--format");
      args.push_back(row.format);
    }
    const Outcome r = Render(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Audio a = ReadAudio(Path(row.file));
    EXPECT_EQ(a.format, row.expected);
    EXPECT_EQ(a.rate, 22050);
    if (frames == 0) frames = a.samples.size();
    EXPECT_EQ(a.samples.size(), frames);
  }
}

// With --gain, samples are host units over 32768, times the gain.
TEST_F(RendererTest, AFixedGainScalesTheMachinesLevel) {
  const std::string song = Write("one.mid", OneNote(69, 0));
  ASSERT_EQ(Render({song, "-o", Path("plain.wav"), "--format", "wavfloat", "--gain", "0"}).status,
            0);
  ASSERT_EQ(Render({song, "-o", Path("double.wav"), "--format", "wavfloat", "--gain",
                    "6.020599913279624"})
                .status,
            0);
  const Audio plain = ReadAudio(Path("plain.wav"));
  const Audio twice = ReadAudio(Path("double.wav"));
  ASSERT_EQ(plain.samples.size(), twice.samples.size());
  float peak = 0.0f;
  for (size_t i = 0; i < plain.samples.size(); ++i) {
    ASSERT_NEAR(twice.samples[i], 2.0f * plain.samples[i], 1e-6f) << i;
    peak = std::max(peak, std::fabs(plain.samples[i]));
  }
  // One voice swings at most 16384 host units (half of full scale) before the output filter.
  EXPECT_GT(peak, 0.25f);
  EXPECT_LT(peak, 0.55f);
}

TEST_F(RendererTest, NotesOutsideTheRangeAreSkipped) {
  TrackBytes t;
  t.NoteOn(0, 0, 60, 100).NoteOn(0, 0, 125, 100).NoteOff(kPpqn, 0, 60).NoteOff(0, 0, 125).End();
  const Outcome r = Render({Write("s.mid", MidiFile(0, kPpqn, {t})), "-o", Path("s.wav")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1 played, 1 skipped, 0 stolen"), std::string::npos) << r.out;
}

// A song of drums alone is empty until --channels names channel 10; the refusal counts what was
// left out as the summary does and names the option that plays it.
TEST_F(RendererTest, DrumsPlayOnlyWhenNamed) {
  constexpr int kDrumNotes = 1200;
  TrackBytes t;
  for (int i = 0; i < kDrumNotes; ++i) t.NoteOn(0, 9, 36, 100).NoteOff(kPpqn / 4, 9, 36);
  t.Event(0, {0xE9, 0x00, 0x50}).End();  // a pitch bend on the drums' channel
  const std::string song = Write("drums.mid", MidiFile(0, kPpqn, {t}));
  const struct {
    std::vector<std::string> channels;
    const char* message;
  } refused[] = {
      {{},
       "drums.mid: empty song: no notes on the channels chosen; left out: 1,200 drum notes on "
       "channel 10 (--channels 1-16 plays them)\n"},
      {{"--channels", "1-9"},
       "drums.mid: empty song: no notes on the channels chosen; left out: "
       "1,200 notes on channels left out (--channels chooses them)\n"},
  };
  for (const auto& r : refused) {
    std::vector<std::string> args = {song, "-o", Path("d.wav")};
    args.insert(args.end(), r.channels.begin(), r.channels.end());
    const Outcome left = Render(args);
    EXPECT_EQ(left.status, 1);
    EXPECT_TRUE(left.err.ends_with(r.message)) << left.err;
    EXPECT_FALSE(fs::exists(Path("d.wav")));
  }
  const Outcome named = Render({song, "-o", Path("d.wav"), "--channels", "10"});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.out.find("1,200 played"), std::string::npos) << named.out;
  EXPECT_NE(named.out.find("left out: 1 pitch bend\n"), std::string::npos) << named.out;
}

// Each bad input: one line naming the file or option and the problem, a non-zero status, and
// no output left behind, not even a temporary one.
TEST_F(RendererTest, BadInputsEndWithOneLineAndNoOutput) {
  TrackBytes note;
  note.NoteOn(0, 0, 60, 100).NoteOff(kPpqn, 0, 60).End();
  const std::vector<uint8_t> good = MidiFile(0, kPpqn, {note});
  std::vector<uint8_t> truncated(good.begin(), good.end() - 5);
  std::vector<uint8_t> corrupt = good;
  corrupt[23] = 0xF4;  // the first event's status byte (after its delta at byte 22): undefined
  TrackBytes tempoOnly;
  tempoOnly.Tempo(0, kHalfSecondTempo).End(kPpqn);
  const std::string goodSong = Write("good.mid", good);
  const std::string missing = Path("missing.mid");
  const std::string text = Path("notes.mid");
  std::ofstream(text) << "C D E F G\n";
  const std::string cut = Write("cut.mid", truncated);
  const std::string bad = Write("bad.mid", corrupt);
  const std::string empty = Write("empty.mid", MidiFile(0, kPpqn, {tempoOnly}));
  fs::create_directory(dir / "folder.wav");
  const std::string out = Path("out.wav");
  const std::string fifo = Path("fifo.wav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir / "to-fifo.wav");
  const std::string toFifo = Path("to-fifo.wav");
  // The song under a picture's name, so that only the same-file check stands in the way.
  const std::string svgSong = Write("song.svg", good);
  TrackBytes high;
  high.NoteOn(0, 0, 125, 100).NoteOff(kPpqn, 0, 125).End();
  const std::string highOnly = Write("high.mid", MidiFile(0, kPpqn, {high}));
  // The longest tempo (2^24 - 1 us per quarter) for the longest delta (2^28 - 1 quarters, at one
  // pulse per quarter): 44 bytes that last 142 years.
  TrackBytes years;
  years.Tempo(0, 0xFFFFFF).NoteOn(0, 0, 57, 100).NoteOff(0x0FFFFFFF, 0, 57).End();
  const std::string yearsSong = Write("years.mid", MidiFile(0, 1, {years}));
  // Four hours and two pulses (at 192 pulses a second): a hundredth of a second too long.
  TrackBytes justOver;
  justOver.NoteOn(0, 0, 57, 100).NoteOff(4 * 3600 * 192 + 2, 0, 57).End();
  const std::string justOverSong = Write("just-over.mid", MidiFile(0, 96, {justOver}));
  // A note that ends in the instant it starts, at the song's end: with no tail, no sound.
  TrackBytes instant;
  instant.NoteOn(0, 0, 57, 100).NoteOff(0, 0, 57).End();
  const std::string instantSong = Write("instant.mid", MidiFile(0, kPpqn, {instant}));

  const struct {
    const char* why;
    std::vector<std::string> args;
    std::string named;    // what the message must name
    const char* problem;  // and how it must describe the problem
  } rows[] = {
      {"missing file", {missing, "-o", out}, missing, "No such file"},
      {"not a MIDI file", {text, "-o", out}, text, "not a MIDI file"},
      {"truncated", {cut, "-o", out}, cut, "truncated"},
      {"corrupt", {bad, "-o", out}, bad, "bad status byte"},
      {"empty song", {empty, "-o", out}, empty, "empty song"},
      {"a directory for a song", {dir.string(), "-o", out}, dir.string(), "directory"},
      {"rate too low", {goodSong, "-o", out, "--rate", "7999"}, "--rate 7999", "8000..192000"},
      {"rate too high", {goodSong, "-o", out, "--rate", "192001"}, "--rate", "outside"},
      {"lowpass below its range", {goodSong, "-o", out, "--lowpass", "1"}, "--lowpass 1", "2..129"},
      {"release above its range", {goodSong, "-o", out, "--release", "128"}, "--release", "0..127"},
      {"shape below its range", {goodSong, "-o", out, "--shape", "0"}, "--shape", "1..128"},
      {"ticks per beat", {goodSong, "-o", out, "--tpb", "0"}, "--tpb", "1..32"},
      {"gain", {goodSong, "-o", out, "--gain", "41"}, "--gain", "-60..40"},
      {"tail", {goodSong, "-o", out, "--tail", "-1"}, "--tail", "0..600"},
      {"channel 17", {goodSong, "-o", out, "--channels", "1-17"}, "--channels", "1 to 16"},
      {"not a number", {goodSong, "-o", out, "--rate", "fast"}, "--rate", "fast"},
      {"unknown format", {goodSong, "-o", out, "--format", "mp3"}, "--format mp3", "wav16"},
      {"unknown extension", {goodSong, "-o", Path("out.mp3")}, Path("out.mp3"), ".wav or .flac"},
      {"missing directory",
       {goodSong, "-o", Path("nowhere/out.wav")},
       Path("nowhere/out.wav"),
       "cannot write"},
      {"output is a directory",
       {goodSong, "-o", Path("folder.wav")},
       Path("folder.wav"),
       "is a directory"},
      {"output would replace the song",
       {goodSong, "-o", goodSong, "--format", "wav16"},
       goodSong,
       "replace the song"},
      {"picture type",
       {goodSong, "-o", out, "--wave", Path("w.jpg")},
       Path("w.jpg"),
       ".png or .svg"},
      {"sheet type", {"--wave-sheet", Path("s.jpg")}, Path("s.jpg"), ".png or .svg"},
      {"picture and sheet in one file",
       {"--wave", Path("w.png"), "--wave-sheet", Path("w.png")},
       Path("w.png"),
       "same file"},
      {"no output named", {goodSong}, "-o", "name the audio file"},
      {"FLAC format for a .wav name",
       {goodSong, "-o", out, "--format", "flac16"},
       "--format flac16",
       "is a .wav name"},
      {"WAV format for a .flac name",
       {goodSong, "-o", Path("out.flac"), "--format", "wav24"},
       Path("out.flac"),
       "is a .flac name"},
      {"output is a FIFO",
       {goodSong, "-o", fifo},
       fifo,
       "is a FIFO (named pipe), not a regular file"},
      {"output is a symlink to a FIFO", {goodSong, "-o", toFifo}, toFifo, "FIFO"},
      {"picture over the song",
       {svgSong, "-o", out, "--wave", svgSong},
       svgSong,
       "--wave would replace the song"},
      {"picture over the audio",
       {goodSong, "-o", Path("x.svg"), "--format", "wav16", "--wave", Path("x.svg")},
       Path("x.svg"),
       "-o and --wave name the same file"},
      {"every note out of range",
       {highOnly, "-o", out},
       highOnly,
       "its only note lies outside the machine's range"},
      {"max length not positive",
       {goodSong, "-o", out, "--max-length", "0"},
       "--max-length 0",
       "above 0"},
      {"longer than --max-length",
       {goodSong, "-o", out, "--max-length", "0.25"},
       goodSong,
       "lasts 0.5 s, longer than --max-length 0.25 s"},
      {"longer than the least --max-length, shown as given",
       {goodSong, "-o", out, "--max-length", "5e-324"},
       goodSong,
       "longer than --max-length 5e-324 s"},
      {"142 years long",
       {yearsSong, "-o", out},
       yearsSong,
       "lasts 4503599342.2 s (142 years 295 days), longer than --max-length 14400 s (4 h 0 min)"},
      {"just over --max-length",
       {justOverSong, "-o", out},
       justOverSong,
       "lasts 14400.01 s (4 h 0 min), longer than --max-length 14400 s (4 h 0 min)"},
      {"silent, normalised",
       {instantSong, "-o", out, "--tail", "0"},
       instantSong,
       "silent: its only note makes no sound; nothing written"},
      {"silent at a fixed gain",
       {instantSong, "-o", out, "--tail", "0", "--gain", "0"},
       instantSong,
       "silent: its only note makes no sound"},
  };
  struct Row {
    std::string why;
    std::vector<std::string> args;
    std::string named;
    std::string problem;
  };
  std::vector<Row> all;
  for (const auto& row : rows) all.push_back({row.why, row.args, row.named, row.problem});
  // One step past each end of every range is refused, and the message names the value as given.
  for (const IntRange& range : kIntRanges) {
    const std::string span = std::to_string(range.low) + ".." + std::to_string(range.high);
    for (int64_t past : {range.low - 1, range.high + 1}) {
      const std::string value = std::to_string(past);
      const std::string named = std::string(range.option) + " " + value;
      all.push_back({named, {goodSong, "-o", out, range.option, value}, named, "outside " + span});
    }
  }
  for (const RealRange& range : kRealRanges) {
    const std::string span = Exact(range.low) + ".." + Exact(range.high) + range.unit;
    for (const std::string& value : {Past(range.low, -kInf), Past(range.high, kInf)}) {
      const std::string named = std::string(range.option) + " " + value;
      all.push_back({named, {goodSong, "-o", out, range.option, value}, named, "outside " + span});
    }
  }
  for (const char* value : {"0", "-0", "inf"}) {
    all.push_back({std::string("--max-length ") + value,
                   {goodSong, "-o", out, "--max-length", value},
                   "--max-length",
                   "give a number of seconds above 0"});
  }
  for (const char* value : {"0", "17", "5,3-1", ""}) {
    all.push_back({std::string("--channels \"") + value + "\"",
                   {goodSong, "-o", out, "--channels", value},
                   std::string("--channels \"") + value + "\"",
                   "give channels 1 to 16"});
  }
  all.push_back({"--memory-budget 0",
                 {goodSong, "-o", out, "--memory-budget", "0"},
                 "--memory-budget",
                 "above 0"});
  const std::vector<std::string> before = Listing();
  for (const auto& row : all) {
    SCOPED_TRACE(row.why);
    const Outcome r = Render(row.args);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(CountLines(r.err), 1) << r.err;
    EXPECT_EQ(r.err.rfind("vornelle-render: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(row.named), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(row.problem), std::string::npos) << r.err;
    EXPECT_EQ(Listing(), before);
  }
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
}

// Both ends of every range are taken: the run renders (or, for the shortest --max-length, is
// refused for the song's length, not for the option).
TEST_F(RendererTest, EveryOptionTakesBothEndsOfItsRange) {
  const std::string song = Write("song.mid", OneNote(69, 0));
  const std::string out = Path("out.wav");
  std::vector<std::vector<std::string>> runs;
  for (const IntRange& range : kIntRanges) {
    for (int64_t end : {range.low, range.high}) runs.push_back({range.option, std::to_string(end)});
  }
  for (const RealRange& range : kRealRanges) {
    for (double end : {range.low, range.high}) runs.push_back({range.option, Exact(end)});
  }
  runs.push_back({"--max-length", Exact(std::numeric_limits<double>::max())});
  runs.push_back({"--channels", "1"});
  runs.push_back({"--channels", "1-16"});
  runs.push_back({"--memory-budget", "1"});
  runs.push_back({"--memory-budget", std::to_string(std::numeric_limits<int64_t>::max())});
  for (const auto& option : runs) {
    SCOPED_TRACE(option[0] + " " + option[1]);
    std::vector<std::string> args = {song, "-o", out};
    if (option[0] == "--jobs") args = {song, "--output-dir", Path("jobs")};
    args.insert(args.end(), option.begin(), option.end());
    const Outcome r = Render(args);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  // The shortest length above 0 is a length: the song is refused for being longer.
  const std::string shortest = Exact(std::nextafter(0.0, 1.0));
  const Outcome r = Render({song, "-o", out, "--max-length", shortest});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("longer than --max-length"), std::string::npos) << r.err;
}

TEST_F(RendererTest, AMissingLibraryIsNamed) {
  const std::string song = Write("one.mid", OneNote(69, 0));
  const Outcome r = Render({song, "-o", Path("x.wav"), "--library", Path("none.so")}, false);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find(Path("none.so")), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Path("x.wav")));
}

// An existing file is replaced only by a complete new one.
TEST_F(RendererTest, AFailedRunLeavesTheOldOutput) {
  const std::string out = Path("out.wav");
  std::ofstream(out) << "earlier render";
  std::vector<uint8_t> song = OneNote(69, 0);
  const std::string good = Write("good.mid", song);
  song.resize(song.size() - 3);
  const std::string cut = Write("cut.mid", song);
  EXPECT_NE(Render({cut, "-o", out}).status, 0);
  EXPECT_EQ(Slurp(out), "earlier render");
  ASSERT_EQ(Render({good, "-o", out}).status, 0);
  EXPECT_FALSE(ReadAudio(out).samples.empty());
  EXPECT_EQ(Listing(), (std::vector<std::string>{"cut.mid", "good.mid", "out.wav"}));
}

TEST_F(RendererTest, TheWavePicturesAreDrawn) {
  // PNG width and height from the IHDR chunk, big-endian at bytes 16 and 20.
  auto size = [this](const char* name) {
    const std::string p = Slurp(Path(name));
    auto be32 = [&p](size_t at) {
      return (uint32_t{static_cast<uint8_t>(p[at])} << 24) |
             (static_cast<uint8_t>(p[at + 1]) << 16) | (static_cast<uint8_t>(p[at + 2]) << 8) |
             static_cast<uint8_t>(p[at + 3]);
    };
    if (p.size() < 24 || p.substr(1, 3) != "PNG") return std::make_pair(0u, 0u);
    return std::make_pair(be32(16), be32(20));
  };

  // Titles from the machine's own texts, the settings' four values in them.
  const Outcome both = Render({"--wave", Path("w.png"), "--wave-sheet", Path("s.png"), "--waveform",
                               "9", "--strength", "56", "--lowpass", "48", "--shape", "40"});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_NE(both.out.find(Path("w.png") + ": Waveform 9 \u00b7 Strength 56 \u00b7 Lowpass 47 bins "
                                          "\u00b7 Shape 1.25; strongest harmonic"),
            std::string::npos)
      << both.out;
  EXPECT_NE(
      both.out.find(Path("s.png") +
                    ": every Waveform at Strength 56 \u00b7 Lowpass 47 bins \u00b7 Shape 1.25"),
      std::string::npos)
      << both.out;
  EXPECT_EQ(size("w.png"), std::make_pair(960u, 1000u));
  EXPECT_EQ(size("s.png"), std::make_pair(1318u, 1318u));  // 10 columns, 13 rows of waves

  const Outcome svg = Render({"--wave", Path("w.svg")});
  ASSERT_EQ(svg.status, 0) << svg.err;
  EXPECT_NE(Slurp(Path("w.svg")).find("<svg"), std::string::npos);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"s.png", "w.png", "w.svg"}));

  // Each Shape plays its own period: the strongest harmonic and the share of the energy above
  // the table's last harmonic, which the picture states, differ for Shape 1, 16, 32 and 128.
  std::vector<std::string> summaries;
  for (const char* shape : {"1", "16", "32", "128"}) {
    const Outcome r = Render({"--wave", Path("shape.svg"), "--waveform", "9", "--strength", "56",
                              "--lowpass", "48", "--shape", shape});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t at = r.out.find("strongest harmonic");
    ASSERT_NE(at, std::string::npos) << r.out;
    summaries.push_back(r.out.substr(at));
  }
  std::sort(summaries.begin(), summaries.end());
  EXPECT_EQ(std::unique(summaries.begin(), summaries.end()), summaries.end())
      << summaries[0] << summaries[1] << summaries[2] << summaries[3];
}

// A MIDI file written by another program (abc2midi, from a tune in ABC notation), with a
// tempo change: the right notes at the right times, and each sounds its pitch.
TEST_F(RendererTest, AFileFromAnotherProgramPlaysRight) {
  const std::string abc2midi = VORNELLE_ABC2MIDI;
  ASSERT_FALSE(abc2midi.empty()) << "abc2midi is missing (scripts/setup.d/renderer.sh installs it)";
  std::ofstream(Path("scale.abc")) << "X:1\nT:scale\nM:4/4\nL:1/4\nQ:1/4=100\nK:C\n"
                                      "C D E F | [Q:1/4=200] G A B c |\n";
  ASSERT_EQ(Exec(abc2midi, {Path("scale.abc"), "-o", Path("scale.mid")}).status, 0);

  std::vector<std::string> args = {Path("scale.mid"), "-o",       Path("scale.wav"), "--rate",
                                   "48000",           "--format", "wavfloat",        "--verbose"};
  args.insert(args.end(), kSineSettings.begin(), kSineSettings.end());
  const Outcome r = Render(args);
  ASSERT_EQ(r.status, 0) << r.err;

  // Quarters of 0.6 s at 100 BPM, then of 0.3 s at 200 BPM; C is MIDI 60.
  const struct {
    double seconds;
    int key;
    unsigned noteByte;
  } expected[] = {{0.0, 60, 0x51}, {0.6, 62, 0x53}, {1.2, 64, 0x55}, {1.8, 65, 0x56},
                  {2.4, 67, 0x58}, {2.7, 69, 0x5A}, {3.0, 71, 0x5C}, {3.3, 72, 0x61}};
  std::vector<std::pair<double, unsigned>> written;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    double at = 0.0;
    char name[4] = {};
    unsigned byte = 0;
    const size_t note = line.find("note ");
    if (note == std::string::npos || std::sscanf(line.c_str(), "%lf", &at) != 1) continue;
    if (std::sscanf(line.c_str() + note, "note %3s 0x%x", name, &byte) == 2)
      written.push_back({at, byte});
  }
  ASSERT_EQ(written.size(), std::size(expected)) << r.out;
  const double tick = 5760.0 / kRate;  // 48000 Hz, 125 BPM, 4 ticks per beat
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(written[i].second, expected[i].noteByte);
    // abc2midi starts each note a pulse after the beat; Delay is 1/128 of a tick.
    EXPECT_NEAR(written[i].first, expected[i].seconds, tick / 128 + 0.0025);
  }
  const Audio a = ReadAudio(Path("scale.wav"));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const size_t from = static_cast<size_t>((expected[i].seconds + 0.08) * kRate);
    const size_t to = static_cast<size_t>((expected[i].seconds + 0.25) * kRate);
    const double hz = MeasuredPitch(a.samples, from, to, kRate);
    EXPECT_NEAR(hz, MidiHz(expected[i].key), MidiHz(expected[i].key) * 0.002);
  }
}

// The committed demo song is what its program writes, and it renders without a stolen or
// clipped note at -1 dBFS: 36 chord notes, 29 melody notes and 96 arpeggio notes; the drums
// left out, and said so.
TEST_F(RendererTest, TheDemoSongIsItsProgramsOutputAndRendersCleanly) {
  ASSERT_EQ(Exec(VORNELLE_MAKE_DEMO_SONG, {Path("demo.mid")}).status, 0);
  EXPECT_EQ(Slurp(Path("demo.mid")), Slurp(VORNELLE_DEMO_SONG))
      << "examples/demo.mid is out of date: run make-demo-song examples/demo.mid";
  const Outcome r = Render({VORNELLE_DEMO_SONG, "-o", Path("demo.wav")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("161 played, 0 skipped, 0 stolen"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(peak normalised), peak -1.0 dBFS, 0 clipped"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nleft out: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" drum notes on channel 10 (--channels 1-16 plays them)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NEAR(Peak(ReadAudio(Path("demo.wav")).samples), kMinusOneDb, 1.0 / 32768);
}

// By default the song is rendered at the machine's level, then written with the gain that puts
// its peak at -1 dBFS: the file is the machine's samples times that gain, in every format.
TEST_F(RendererTest, TheDefaultNormalisesThePeakToMinusOneDbfs) {
  TrackBytes t;
  t.Tempo(0, kHalfSecondTempo).NoteOn(0, 0, 57, 127).NoteOn(0, 0, 64, 100).NoteOn(kPpqn, 0, 69, 90);
  t.NoteOff(kPpqn, 0, 57).NoteOff(0, 0, 64).NoteOff(0, 0, 69).End();
  const std::string song = Write("chord.mid", MidiFile(0, kPpqn, {t}));
  ASSERT_EQ(Render({song, "-o", Path("raw.wav"), "--format", "wavfloat", "--gain", "0"}).status, 0);
  const Audio raw = ReadAudio(Path("raw.wav"));
  const double rawPeak = Peak(raw.samples);
  ASSERT_GT(rawPeak, 0.1);
  const double gainDb = -1.0 - 20.0 * std::log10(rawPeak);
  const double gain = std::pow(10.0, gainDb / 20.0);
  char said[64];
  std::snprintf(said, sizeof(said), "gain %+.1f dB (peak normalised), peak -1.0 dBFS", gainDb);

  const struct {
    const char* file;
    const char* format;
    double step;  // the format's quantisation, full scale 1.0
  } rows[] = {
      {"n.wav", "wavfloat", 1e-6},
      {"n16.wav", "wav16", 1.0 / 32768},
      {"n24.wav", "wav24", 1.0 / 8388608},
      {"n.flac", "flac16", 1.0 / 32768},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.format);
    const Outcome r = Render({song, "-o", Path(row.file), "--format", row.format});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
    const Audio a = ReadAudio(Path(row.file));
    ASSERT_EQ(a.samples.size(), raw.samples.size());
    EXPECT_NEAR(Peak(a.samples), kMinusOneDb, row.step);
    for (size_t i = 0; i < a.samples.size(); ++i) {
      ASSERT_NEAR(a.samples[i], raw.samples[i] * gain, row.step) << i;
    }
  }
}

// With a fixed gain an integer file clips, and the summary names the gain that would not
// have: that gain gives no clipped sample, and 0.2 dB more does clip.
TEST_F(RendererTest, ClippingNamesTheGainThatAvoidsIt) {
  const std::string song = Write("one.mid", OneNote(69, 0));
  for (const char* format : {"wav16", "wav24"}) {
    SCOPED_TRACE(format);
    const Outcome loud = Render({song, "-o", Path("loud.wav"), "--format", format, "--gain", "20"});
    ASSERT_EQ(loud.status, 0) << loud.err;
    EXPECT_NE(loud.out.find("gain +20.0 dB, peak +"), std::string::npos) << loud.out;
    EXPECT_NE(loud.out.find(" samples clipped; --gain "), std::string::npos) << loud.out;
    const double hint = NumberAfter(loud.out, "clipped; --gain ");
    ASSERT_FALSE(std::isnan(hint)) << loud.out;
    EXPECT_NE(loud.out.find(" avoids it; "), std::string::npos) << loud.out;
    EXPECT_LT(hint, 20.0);

    const Outcome fits =
        Render({song, "-o", Path("fits.wav"), "--format", format, "--gain", std::to_string(hint)});
    ASSERT_EQ(fits.status, 0) << fits.err;
    EXPECT_NE(fits.out.find(", 0 clipped;"), std::string::npos) << fits.out;
    const Outcome over = Render(
        {song, "-o", Path("over.wav"), "--format", format, "--gain", std::to_string(hint + 0.2)});
    EXPECT_NE(over.out.find(" clipped; --gain "), std::string::npos) << over.out;
  }
  // Float keeps what passes full scale, and says how much did.
  const Outcome f = Render({song, "-o", Path("f.wav"), "--format", "wavfloat", "--gain", "20"});
  EXPECT_NE(f.out.find(" samples above full scale, kept in float)"), std::string::npos) << f.out;
}

// What the machine cannot play is counted on one more line, and only when there is some.
TEST_F(RendererTest, TheSummaryListsWhatWasLeftOut) {
  TrackBytes t;
  t.NoteOn(0, 0, 60, 100).NoteOn(0, 11, 64, 100).NoteOn(0, 9, 36, 100).NoteOn(0, 9, 38, 100);
  t.NoteOn(0, 0, 125, 100);  // above B-9
  t.Event(10, {0xE0, 0x00, 0x50}).Event(10, {0xE0, 0x00, 0x60}).Event(10, {0xE0, 0x00, 0x40});
  t.Event(0, {0xC0, 0x05});                             // program change
  t.Event(0, {0xA0, 60, 0x30}).Event(0, {0xD0, 0x20});  // key and channel pressure
  t.NoteOff(kPpqn, 0, 60).NoteOff(0, 11, 64).NoteOff(0, 9, 36).NoteOff(0, 9, 38);
  t.NoteOff(0, 0, 125).End();
  const std::string song = Write("mixed.mid", MidiFile(0, kPpqn, {t}));
  const std::string quiet = Write("one.mid", OneNote(69, 0));
  const struct {
    std::string song;
    std::vector<std::string> options;
    const char* tracks;
    const char* leftOut;  // "" for no such line
  } rows[] = {
      {song,
       {},
       "2 machine tracks (voices)",
       "left out: 2 drum notes on channel 10 (--channels 1-16 plays them), 1 note above B-9 (the "
       "machine's highest), 3 pitch bends, 1 program change, 2 aftertouch messages"},
      {song,
       {"--channels", "1"},
       "1 machine track (voice)",
       "left out: 3 notes on channels left out (--channels chooses them), 1 note above B-9 (the "
       "machine's highest), 3 pitch bends, 1 program change, 2 aftertouch messages"},
      {song,
       {"--channels", "1-16"},
       "4 machine tracks (voices)",
       "left out: 1 note above B-9 (the machine's highest), 3 pitch bends, 1 program change, "
       "2 aftertouch messages"},
      {quiet, {}, "1 machine track (voice)", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.leftOut);
    std::vector<std::string> args = {row.song, "-o", Path("out.wav")};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const Outcome r = Render(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(row.tracks), std::string::npos) << r.out;
    const size_t firstEnd = r.out.find('\n');
    ASSERT_NE(firstEnd, std::string::npos);
    EXPECT_EQ(r.out.substr(firstEnd + 1),
              *row.leftOut == '\0' ? "" : std::string(row.leftOut) + "\n");
  }
}

// A WAV whose data could pass the WAV size limit is RF64 and holds every sample; the limit is
// lowered for the test (a hidden option) so that the song need not last 13 hours.
TEST_F(RendererTest, LongWavFilesAreWrittenAsRf64) {
  const std::string song = Write("one.mid", OneNote(69, 0));
  ASSERT_EQ(Render({song, "-o", Path("plain.wav"), "--gain", "0"}).status, 0);
  const Audio plain = ReadAudio(Path("plain.wav"));
  ASSERT_EQ(plain.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const std::string limit = std::to_string(plain.samples.size() * 2 - 1);  // one byte too few
  for (const char* gain : {"", "0"}) {  // normalised: the length measured; fixed: bounded
    SCOPED_TRACE(gain);
    std::vector<std::string> args = {song, "-o", Path("long.wav"), "--wav-data-limit", limit};
    if (*gain != '\0') args.insert(args.end(), {"--gain", gain});
    const Outcome r = Render(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("wav16 (RF64)"), std::string::npos) << r.out;
    const Audio rf64 = ReadAudio(Path("long.wav"));
    EXPECT_EQ(rf64.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
    EXPECT_EQ(rf64.samples.size(), plain.samples.size());
    EXPECT_EQ(Slurp(Path("long.wav")).substr(0, 4), "RF64");
  }
  // The limit just met: plain WAV.
  const Outcome fits = Render(
      {song, "-o", Path("fits.wav"), "--wav-data-limit", std::to_string(plain.samples.size() * 2)});
  ASSERT_EQ(fits.status, 0) << fits.err;
  EXPECT_EQ(ReadAudio(Path("fits.wav")).format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

// SIGINT and SIGTERM stop a long render in either pass: the shell's status for the signal,
// one line, no file left, not even a temporary one. Off a terminal no progress is drawn, even
// after two seconds.
TEST_F(RendererTest, ASignalStopsTheRenderAndLeavesNoFile) {
  const std::string song = LongSong();
  const struct {
    int signal;
    int status;
    std::vector<std::string> options;
    double after;  // seconds after the render starts
  } rows[] = {
      {SIGINT, 130, {}, 2.5},  // rendering to keep the samples, past the progress delay
      {SIGTERM, 143, {}, 0.2},
      {SIGTERM, 143, {"--gain", "0"}, 0.5},  // writing the file
      {SIGINT, 130, {"--gain", "0"}, 0.1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.signal) + (row.options.empty() ? "" : " --gain 0"));
    std::vector<std::string> args = {song,    "-o",        Path("long.wav"), "--max-length",
                                     "50000", "--library", VORNELLE_LIBRARY};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const pid_t pid = Spawn(VORNELLE_RENDERER, args);
    ASSERT_GT(pid, 0);
    // The temporary file appears once the song is loaded and the render begins.
    EXPECT_TRUE(TemporaryFileAppears(dir));
    std::this_thread::sleep_for(std::chrono::duration<double>(row.after));
    kill(pid, row.signal);
    Outcome r{Wait(pid, 10.0), "", ""};
    r = Collect(r);
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_EQ(r.err, "vornelle-render: " + Path("long.wav") + ": interrupted; nothing written\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"long.mid"});
  }
}

// On a terminal a long render shows its position, redrawn on one line; `script` gives the
// program a terminal, and `timeout` stops it with SIGINT once the line has had time to appear.
TEST_F(RendererTest, OnATerminalALongRenderShowsItsProgress) {
  if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "script (util-linux) is missing";
  const std::string song = LongSong();
  const std::string command = "timeout -s INT 3.5 '" VORNELLE_RENDERER "' '" + song + "' -o '" +
                              Path("long.wav") +
                              "' --max-length 50000 --library '" VORNELLE_LIBRARY "'";
  const Outcome r = Exec("/usr/bin/script", {"-qec", command, "/dev/null"});
  EXPECT_EQ(r.status, 124) << r.out;  // timeout's own status for a command it had to stop
  EXPECT_NE(r.out.find("\rrendering  0:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" / 12:00:00  "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("interrupted; nothing written"), std::string::npos) << r.out;
  EXPECT_EQ(Listing(), std::vector<std::string>{"long.mid"});
}

// As root, an output that is a device node is refused and left a device. The node is made on
// a tmpfs in a private mount namespace, so no real device is at stake.
TEST_F(RendererTest, ADeviceOutputIsRefusedAndKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a device node in a private namespace";
  const std::string song = Write("one.mid", OneNote(69, 0));
  fs::create_directory(dir / "dev");
  const std::string dev = Path("dev");
  // The numbers of the null device: writes to it, were any to happen, go nowhere.
  const std::string script = "mount -t tmpfs tmpfs '" + dev + "' && mknod '" + dev +
                             "/null' c 1 3 && ln -s '" + dev + "/null' '" + dev +
                             "/link.wav' || exit 99\n"
                             "for out in null link.wav; do\n"
                             "  '" VORNELLE_RENDERER "' '" +
                             song + "' -o '" + dev +
                             "/'$out --format wav16 --library '" VORNELLE_LIBRARY
                             "'; echo \"status $?\"\n"
                             "done\n"
                             "stat -c %F '" +
                             dev + "/null'; ls -A '" + dev + "'\n";
  const Outcome r =
      Exec("/usr/bin/unshare", {"--mount", "--propagation", "private", "/bin/sh", "-c", script});
  if (r.status == 99 || r.out.find("status") == std::string::npos) {
    GTEST_SKIP() << "no private mount namespace here: " << r.err;
  }
  EXPECT_EQ(r.out, "status 2\nstatus 2\ncharacter special file\nlink.wav\nnull\n");
  EXPECT_NE(
      r.err.find("cannot write " + dev + "/null: it is a character device, not a regular file"),
      std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("cannot write " + dev + "/link.wav: it is a character device"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::is_empty(dir / "dev")) << "the namespace's files reached the real directory";
}

// --help gives each parameter's range and default from the machine, and says how levels are
// set; --version gives the version.
TEST_F(RendererTest, HelpAndVersion) {
  const Outcome help = Render({"--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  for (const char* line :
       {"Starting Waveform, 0 to 128 (default 0)", "Starting Strength, 0 to 128 (default 128)",
        "Starting Lowpass, 2 to 129 (default 129)", "Starting Shape, 1 to 128 (default 32)",
        "Starting Decay, 0 to 128 (default 32)", "Starting Release, 0 to 127 (default 32)",
        "puts its peak at -1 dBFS", "32 MiB", "--max-length", "default 14400", "--output-dir",
        "--jobs"}) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line << "\n" << help.out;
  }
  EXPECT_EQ(help.out.find("--wav-data-limit"), std::string::npos) << "a test's option is shown";
  EXPECT_EQ(help.out.find("--memory-budget"), std::string::npos) << "a test's option is shown";
  const Outcome version = Render({"--version"}, false);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("vornelle-render ") + VORNELLE_VERSION + "\n");
}

// The samples are synthesised once and kept for the writing: in memory, or past the budget in a
// scratch file beside the output. Either way the file is the same, in every format.
TEST_F(RendererTest, KeptSamplesWriteTheSameFileInMemoryOrSpooled) {
  const std::string song = Write("one.mid", OneNote(69, 0));
  for (const char* format : {"wav16", "wav24", "wavfloat", "flac16", "flac24"}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(Render({song, "-o", Path("memory.audio"), "--format", format}).status, 0);
    const Outcome spooled =
        Render({song, "-o", Path("spooled.audio"), "--format", format, "--memory-budget", "1000"});
    ASSERT_EQ(spooled.status, 0) << spooled.err;
    EXPECT_NE(spooled.out.find("(peak normalised), peak -1.0 dBFS"), std::string::npos);
    const std::string memory = Slurp(Path("memory.audio"));
    EXPECT_FALSE(memory.empty());
    EXPECT_EQ(memory, Slurp(Path("spooled.audio")));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"memory.audio", "one.mid", "spooled.audio"}));
  }
}

// Old sequencers' files play: a track that ends without its end-of-track event (said so in a
// note under the summary), and a standard MIDI file in a RIFF RMID wrapper.
TEST_F(RendererTest, FilesAsPlayersReadThem) {
  TrackBytes open;
  open.NoteOn(0, 0, 57, 100).NoteOff(kPpqn, 0, 57);  // no end-of-track event
  TrackBytes closed;
  closed.NoteOn(0, 0, 64, 100).NoteOff(kPpqn, 0, 64).End();
  const std::vector<uint8_t> smf = MidiFile(1, kPpqn, {closed, open, open});
  const std::string lenient = Write("old.mid", smf);
  // "RIFF", its length, "RMID", then the file in a "data" chunk, padded to an even length.
  const uint32_t pad = smf.size() % 2;
  std::vector<uint8_t> rmid;
  auto add = [&rmid](const char* id, uint32_t length) {
    for (int i = 0; i < 4; ++i) rmid.push_back(static_cast<uint8_t>(id[i]));
    for (int i = 0; i < 4; ++i) rmid.push_back(static_cast<uint8_t>(length >> (8 * i)));
  };
  add("RIFF", static_cast<uint32_t>(4 + 8 + smf.size() + pad));
  for (char c : {'R', 'M', 'I', 'D'}) rmid.push_back(static_cast<uint8_t>(c));
  add("data", static_cast<uint32_t>(smf.size()));
  for (uint8_t b : smf) rmid.push_back(b);
  if (pad != 0) rmid.push_back(0);
  const std::string wrapped = Write("old.RMI", rmid);
  const std::string note =
      "note: 2 tracks end without an end-of-track event (read to their last event)\n";
  for (const std::string& song : {lenient, wrapped}) {
    SCOPED_TRACE(song);
    const Outcome r = Render({song, "-o", Path("old.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 played"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with(note)) << r.out;
  }
  EXPECT_EQ(Slurp(Path("old.wav")).size(), [&] {
    Render({lenient, "-o", Path("plain.wav")});
    return Slurp(Path("plain.wav")).size();
  }());
}

// Endings are read in any case, for the pictures as for the audio.
TEST_F(RendererTest, EndingsInCapitalsChooseTheirKind) {
  const std::string song = Write("one.mid", OneNote(69, 0));
  const Outcome r =
      Render({song, "-o", Path("A.FLAC"), "--wave", Path("W.PNG"), "--wave-sheet", Path("S.Svg")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAudio(Path("A.FLAC")).format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  EXPECT_EQ(Slurp(Path("W.PNG")).substr(1, 3), "PNG");
  EXPECT_NE(Slurp(Path("S.Svg")).find("<svg"), std::string::npos);
}

}  // namespace
