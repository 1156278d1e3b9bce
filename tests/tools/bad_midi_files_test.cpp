// The renderer on hostile MIDI files, run as a user runs it: each bad file ends with one line
// naming it, a non-zero exit and no signal, and leaves the output folder as it was, an earlier
// output file included. Running status and velocity-0 note-ons, which are sound MIDI, play, and
// a file of thousands of tracks plays as quickly as its size promises.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "midi_bytes.h"
#include "support/scratch_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kPpqn = 96;
constexpr int kRandomFiles = 30;
constexpr size_t kHeaderBytes = 14;  // "MThd", its length, format, track count, division
constexpr const char* kEarlierOutput = "an earlier render";

struct Outcome {
  int exitStatus = -1;  // -1 when the program did not exit by itself
  int signal = 0;
  std::string err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class BadMidiFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    songs = dir / "songs";
    output = dir / "out";
    fs::create_directory(songs);
    fs::create_directory(output);
  }

  std::string Song(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path p = songs / name;
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }

  Outcome Render(const std::string& song, const fs::path& out) {
    const fs::path err = dir / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string program = VORNELLE_RENDERER;
    const std::string outPath = out.string();
    std::vector<std::string> args = {program, song, "-o", outPath, "--library", VORNELLE_LIBRARY};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Outcome r;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      if (WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.err = Slurp(err);
    fs::remove(err);
    return r;
  }

  std::vector<std::string> OutputListing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(output)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The song must fail cleanly, with the earlier output file left as it was.
  void ExpectRefused(const std::string& song, const char* why) {
    SCOPED_TRACE(why);
    const fs::path out = output / "song.wav";
    std::ofstream(out) << kEarlierOutput;
    const Outcome r = Render(song, out);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_GT(r.exitStatus, 0) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("vornelle-render: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(song), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(out), kEarlierOutput) << "the earlier output was replaced";
    EXPECT_EQ(OutputListing(), std::vector<std::string>{"song.wav"}) << "a partial file is left";
  }

  ScratchDir scratch;
  const fs::path dir = scratch.path();
  fs::path songs;
  fs::path output;
};

TrackBytes OneNoteTrack() {
  TrackBytes t;
  t.NoteOn(0, 0, 60, 100).NoteOff(kPpqn, 0, 60).End();
  return t;
}

TEST_F(BadMidiFiles, EachEndsWithOneLineAndLeavesTheOutputAlone) {
  const std::vector<uint8_t> good = MidiFile(0, kPpqn, {OneNoteTrack()});
  struct Row {
    const char* why;
    std::vector<uint8_t> bytes;
  };
  std::vector<Row> rows;
  for (size_t cut : {size_t{4}, size_t{13}, size_t{18}, good.size() - 1}) {
    rows.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + cut)});
  }
  std::vector<uint8_t> oversized = good;
  oversized[18] = 0x7F;  // the track chunk's length: 2^31 - 1 bytes more than there are
  rows.push_back({"track length past the end", oversized});
  std::vector<uint8_t> hugeHeader = good;
  hugeHeader[4] = 0xFF;  // the header chunk's length
  rows.push_back({"header length past the end", hugeHeader});
  for (const char* magic : {"RIFF", "MThx", "ID3\x03", "\0\0\0\0"}) {
    std::vector<uint8_t> wrong = good;
    std::copy(magic, magic + 4, wrong.begin());
    rows.push_back({"wrong magic", wrong});
  }
  rows.push_back({"zero tracks", MidiFile(1, kPpqn, {})});
  TrackBytes noStatus;
  noStatus.Event(0, {60, 100}).End();
  rows.push_back({"running status before any status", MidiFile(0, kPpqn, {noStatus})});
  TrackBytes silentOnly;
  silentOnly.NoteOn(0, 0, 60, 0).NoteOn(kPpqn, 0, 64, 0).End();
  rows.push_back({"only velocity-0 note-ons: nothing to play", MidiFile(0, kPpqn, {silentOnly})});
  rows.push_back({"empty", {}});

  // Random bytes: from the first byte; after a sound header; and as the events of a track
  // chunk of the right length, where every event kind meets random values.
  std::mt19937 random(6u);
  for (int i = 0; i < kRandomFiles; ++i) {
    std::vector<uint8_t> bytes(1 + random() % 300);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    if (i % 3 == 0) {
      rows.push_back({"random bytes", bytes});
    } else if (i % 3 == 1) {
      bytes.insert(bytes.begin(), good.begin(), good.begin() + kHeaderBytes);
      rows.push_back({"random bytes after a header", bytes});
    } else {
      TrackBytes track;
      track.bytes = bytes;
      rows.push_back({"random events in a track", MidiFile(0, kPpqn, {track})});
    }
  }

  for (size_t i = 0; i < rows.size(); ++i) {
    ExpectRefused(Song("song" + std::to_string(i) + ".mid", rows[i].bytes), rows[i].why);
  }
}

// Running status (the status byte left out after the first note) and a note-on of velocity 0
// for the note off are sound MIDI: they play exactly as the spelt-out messages do.
TEST_F(BadMidiFiles, RunningStatusAndVelocityZeroNoteOffsPlayLikeTheSpeltOutFile) {
  TrackBytes spelt;
  spelt.NoteOn(0, 0, 60, 100).NoteOn(0, 0, 64, 90).NoteOff(kPpqn, 0, 60).NoteOff(0, 0, 64).End();
  TrackBytes compact;
  compact.NoteOn(0, 0, 60, 100).Event(0, {64, 90}).Event(kPpqn, {60, 0}).Event(0, {64, 0}).End();
  const fs::path a = output / "spelt.wav";
  const fs::path b = output / "compact.wav";
  const Outcome ra = Render(Song("spelt.mid", MidiFile(0, kPpqn, {spelt})), a);
  const Outcome rb = Render(Song("compact.mid", MidiFile(0, kPpqn, {compact})), b);
  ASSERT_EQ(ra.exitStatus, 0) << ra.err;
  ASSERT_EQ(rb.exitStatus, 0) << rb.err;
  const std::string audio = Slurp(a);
  EXPECT_GT(audio.size(), 44u);
  EXPECT_EQ(Slurp(b), audio);
}

// 2000 tracks, each a tempo change and one short note: loading once took a minute. The whole
// run (load, track pre-pass, render, file) now takes a fraction of a second.
TEST_F(BadMidiFiles, ThousandsOfTempoTracksPlayQuickly) {
  constexpr int kTracks = 2000;
  constexpr double kSecondsAllowed = 5.0;  // generous for a loaded machine and the sanitizers
  std::vector<TrackBytes> tracks(kTracks);
  for (TrackBytes& t : tracks) t.Tempo(0, 500000).NoteOn(0, 0, 60, 100).NoteOff(kPpqn, 0, 60).End();
  const std::string song = Song("tempo_tracks.mid", MidiFile(1, kPpqn, tracks));
  const auto began = std::chrono::steady_clock::now();
  const Outcome r = Render(song, output / "tempo_tracks.wav");
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_LT(took, kSecondsAllowed);
}

}  // namespace
