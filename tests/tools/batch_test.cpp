// Many songs in one run: the plan of songs and outputs and its checks in process, then the
// built program over folders of songs: its order, its failures, its checks and its signals.
#include "batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "midi_bytes.h"
#include "render_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPpqn = 96;

// `count` notes one after another, each a quarter note: longer songs for larger counts.
std::vector<uint8_t> Notes(int count, int key = 57) {
  TrackBytes t;
  for (int i = 0; i < count; ++i) t.NoteOn(0, 0, key + i % 12, 100).NoteOff(kPpqn, 0, key + i % 12);
  t.End();
  return MidiFile(0, kPpqn, {t});
}

class BatchTest : public RenderRun {
 protected:
  // The lines of `text` that begin with `prefix`, in order.
  static std::vector<std::string> LinesStarting(const std::string& text,
                                                const std::string& prefix) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
      if (line.starts_with(prefix)) lines.push_back(line);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return lines;
  }
};

TEST_F(BatchTest, APlanNamesEachOutputAfterItsSong) {
  fs::create_directory(dir / "album");
  for (const char* name : {"b.mid", "a.MID", "c.rmi", "d.midi", "notes.txt", ".hidden.mid"}) {
    WriteBytes((dir / "album" / name).string(), Notes(1));
  }
  fs::create_directory(dir / "album" / "sub.mid");  // a folder is no song, whatever its name
  WriteBytes(Path("single.mid"), Notes(1));
  std::vector<BatchSong> plan;
  ASSERT_EQ(
      PlanBatch({Path("single.mid"), Path("album")}, Path("out"), AudioFormat::kFlac24, {}, plan),
      "");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"single.mid", "out/single.flac"}, {"album/a.MID", "out/a.flac"},
      {"album/b.mid", "out/b.flac"},     {"album/c.rmi", "out/c.flac"},
      {"album/d.midi", "out/d.flac"},
  };
  ASSERT_EQ(plan.size(), expected.size());
  for (size_t i = 0; i < plan.size(); ++i) {
    EXPECT_EQ(plan[i].input, Path(expected[i].first.c_str()));
    EXPECT_EQ(plan[i].output, Path(expected[i].second.c_str()));
  }
  // A folder's name with its slash gives the same names.
  ASSERT_EQ(PlanBatch({Path("single.mid")}, Path("out") + "/", AudioFormat::kWav16, {}, plan), "");
  EXPECT_EQ(plan.front().output, Path("out/single.wav"));
  // A song named by its user whose name starts with a dot gets an output that is not hidden.
  const struct {
    const char* song;
    const char* output;
  } named[] = {
      {".mid", "out/mid.wav"},
      {"..mid", "out/mid.wav"},
      {".take.mid", "out/take.wav"},
      {"take.two.mid", "out/take.two.wav"},
  };
  for (const auto& row : named) {
    SCOPED_TRACE(row.song);
    WriteBytes(Path(row.song), Notes(1));
    ASSERT_EQ(PlanBatch({Path(row.song)}, Path("out"), AudioFormat::kWav16, {}, plan), "");
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan.front().output, Path(row.output));
  }
}

TEST_F(BatchTest, APlanIsRefusedBeforeAnyWork) {
  fs::create_directory(dir / "a");
  fs::create_directory(dir / "b");
  fs::create_directory(dir / "empty");
  fs::create_directory(dir / "out");
  fs::create_directory(dir / "out" / "taken.wav");
  for (const char* name : {"a/song.mid", "b/song.mid", "taken.mid"}) {
    WriteBytes(Path(name), Notes(1));
  }
  std::ofstream(Path("file")) << "x";
  const struct {
    const char* why;
    std::vector<std::string> songs;
    std::string folder;
    std::string problem;
  } rows[] = {
      {"two songs of one name",
       {Path("a/song.mid"), Path("b/song.mid")},
       Path("out"),
       Path("out/song.wav") + ": " + Path("a/song.mid") + " and " + Path("b/song.mid") +
           " would both be written to it (rename one)"},
      {"the same song twice",
       {Path("a/song.mid"), Path("a/song.mid")},
       Path("out"),
       "would both be written to it"},
      {"a folder at an output's name",
       {Path("taken.mid")},
       Path("out"),
       "cannot write " + Path("out/taken.wav") + ": it is a directory"},
      {"a folder without songs", {Path("empty")}, Path("out"), Path("empty") + ": no songs"},
      {"a file for the folder", {Path("a/song.mid")}, Path("file"), "not a folder"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<BatchSong> plan;
    const std::string problem = PlanBatch(row.songs, row.folder, AudioFormat::kWav16, {}, plan);
    if (row.problem.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(row.problem), std::string::npos) << problem;
    }
  }
  // A song whose output is another song of the batch, through a link.
  const std::string song = Path("out/x.mid");
  WriteBytes(song, Notes(1));
  fs::create_symlink(song, dir / "out" / "y.wav");
  std::vector<BatchSong> plan;
  WriteBytes(Path("y.mid"), Notes(1));
  EXPECT_NE(PlanBatch({song, Path("y.mid")}, Path("out"), AudioFormat::kWav16, {}, plan)
                .find("would replace the song " + song),
            std::string::npos);
  // A picture over a song or over a song's output.
  const struct {
    std::string picture;
    std::string problem;
  } pictures[] = {
      {song, song + ": --wave would replace the song " + song},
      {Path("out/song.wav"), Path("out/song.wav") + ": --output-dir and --wave name the same file"},
      {Path("w.png"), ""},
  };
  for (const auto& row : pictures) {
    SCOPED_TRACE(row.picture);
    EXPECT_EQ(PlanBatch({song, Path("a/song.mid")}, Path("out"), AudioFormat::kWav16,
                        {{"--wave", row.picture, nullptr, nullptr}}, plan),
              row.problem);
  }
}

// Names are compared through a map, not pair by pair: a corpus of thousands of songs is planned
// in a moment (pair by pair it would take minutes).
TEST_F(BatchTest, AFolderOfThousandsOfSongsIsPlannedQuickly) {
  constexpr int kSongs = 4000;
  fs::create_directory(dir / "corpus");
  const std::vector<uint8_t> bytes = Notes(1);
  for (int i = 0; i < kSongs; ++i) {
    WriteBytes((dir / "corpus" / ("song" + std::to_string(i) + ".mid")).string(), bytes);
  }
  std::vector<BatchSong> plan;
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(PlanBatch({Path("corpus")}, Path("out"), AudioFormat::kWav16, {}, plan), "");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  EXPECT_EQ(plan.size(), static_cast<size_t>(kSongs));
  EXPECT_LT(seconds, 3.0);
}

// Songs that take very different times still report in the order named; one that fails is
// named with its reason and the others are written; the exit status says that one failed.
TEST_F(BatchTest, SongsReportInTheirOrderAndAFailureStopsNoOther) {
  const std::string longSong = Write("long.mid", Notes(2000));  // 16 min 40 s: done last
  const std::string shortSong = Write("short.mid", Notes(1));
  std::vector<uint8_t> cut = Notes(3);
  cut.resize(cut.size() - 6);
  const std::string broken = Write("broken.mid", cut);
  const std::string drums = Write("drums.mid", [] {
    TrackBytes t;
    t.NoteOn(0, 9, 36, 100).NoteOff(kPpqn, 9, 36).End();
    return MidiFile(0, kPpqn, {t});
  }());
  const Outcome r = Render({longSong, broken, shortSong, drums, "--output-dir", Path("out"), "-j",
                            "4", "--format", "flac16"});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<std::string> written = LinesStarting(r.out, Path("out/"));
  ASSERT_EQ(written.size(), 2u) << r.out;
  EXPECT_TRUE(written[0].starts_with(Path("out/long.flac") + ": 1000.")) << written[0];
  EXPECT_TRUE(written[1].starts_with(Path("out/short.flac") + ": ")) << written[1];
  const std::vector<std::string> failed = LinesStarting(r.err, "vornelle-render: ");
  ASSERT_EQ(failed.size(), 2u) << r.err;
  EXPECT_NE(failed[0].find(broken + ": truncated"), std::string::npos) << failed[0];
  EXPECT_NE(failed[1].find(drums + ": empty song"), std::string::npos) << failed[1];
  EXPECT_NE(r.out.find("\n2 songs written (16 min "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" of audio), 2 failed, in "), std::string::npos) << r.out;
  EXPECT_EQ(ListingOf(dir / "out"), (std::vector<std::string>{"long.flac", "short.flac"}));
  // Each is the file a render of its own writes.
  ASSERT_EQ(Render({shortSong, "-o", Path("alone.flac")}).status, 0);
  EXPECT_EQ(Slurp(Path("out/short.flac")), Slurp(Path("alone.flac")));
}

TEST_F(BatchTest, AFolderOfSongsIsRenderedWithOneJobOrMany) {
  fs::create_directory(dir / "album");
  for (int i = 0; i < 6; ++i) {
    const std::string name = "album/track" + std::to_string(i) + ".mid";
    WriteBytes(Path(name.c_str()), Notes(1 + 20 * (5 - i), 50 + i));
  }
  const Outcome one = Render({Path("album"), "--output-dir", Path("one"), "-j", "1"});
  ASSERT_EQ(one.status, 0) << one.err;
  const Outcome many = Render({Path("album"), "--output-dir", Path("many"), "-j", "6"});
  ASSERT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(LinesStarting(many.out, Path("many/track")).size(), 6u) << many.out;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "track" + std::to_string(i) + ".wav";
    SCOPED_TRACE(name);
    const std::string a = Slurp(dir / "one" / name);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, Slurp(dir / "many" / name)) << "a job's file depends on the jobs beside it";
    // In the songs' order, whichever finished first.
    EXPECT_TRUE(LinesStarting(many.out, Path("many/track"))[i].starts_with(Path("many/") + name));
  }
  EXPECT_NE(many.out.find("6 songs written"), std::string::npos) << many.out;
}

TEST_F(BatchTest, OptionsThatDoNotFitABatchAreRefused) {
  const std::string a = Write("a.mid", Notes(1));
  const std::string b = Write("b.mid", Notes(1));
  const struct {
    std::vector<std::string> args;
    const char* problem;
  } rows[] = {
      {{a, "-o", Path("x.wav"), "--output-dir", Path("out")}, "-o and --output-dir"},
      {{a, b}, "several songs: name the folder"},
      {{a, b, "--output-dir", Path("out"), "-v"}, "-v lists the writes of one song"},
      {{a, "--output-dir", Path("out"), "-j", "0"}, "--jobs 0 is outside"},
      {{a, "--output-dir", Path("out"), "--format", "mp3"}, "--format mp3"},
      {{"--output-dir", Path("out")}, "nothing to do"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.problem);
    const Outcome r = Render(row.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(row.problem), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(Path("out")));
}

// Ctrl-C or SIGTERM stops every job: the songs finished before it stay, nothing partial is
// left (no temporary file), and the status is the signal's.
TEST_F(BatchTest, ASignalStopsAllAndLeavesNoPartialFile) {
  const std::string quick = Write("quick.mid", Notes(1));
  const std::string longSong = LongSong();
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    fs::remove_all(dir / "out");
    const pid_t run =
        Spawn(VORNELLE_RENDERER, {quick, longSong, "--output-dir", Path("out"), "-j", "2",
                                  "--max-length", "50000", "--library", VORNELLE_LIBRARY});
    ASSERT_GT(run, 0);
    // The quick song written, the long one under way.
    for (int i = 0; i < 1000 && !fs::exists(dir / "out" / "quick.wav"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(TemporaryFileAppears(dir / "out"));
    kill(run, signal);
    Outcome r{Wait(run, 10.0), "", ""};
    r = Collect(r);
    EXPECT_EQ(r.status, 128 + signal) << r.err;
    EXPECT_EQ(ListingOf(dir / "out"), std::vector<std::string>{"quick.wav"});
    EXPECT_NE(r.err.find("stopped: 1 of 2 songs written, the others not"), std::string::npos)
        << r.err;
  }
}

// SIGKILL cannot be caught, so nothing can clean up after it: the outputs in the making have no
// name until they are complete, and a killed batch leaves the songs it finished and nothing
// else (once it left 11-13 MB hidden temporary files).
TEST_F(BatchTest, ABatchKilledMidwayLeavesNoFile) {
  fs::create_directory(dir / "out");
  const int probe = open((dir / "out").c_str(), O_TMPFILE | O_RDWR, 0600);
  if (probe < 0) GTEST_SKIP() << "this file system has no unnamed files: a killed run leaves one";
  close(probe);
  const std::string quick = Write("quick.mid", Notes(1));
  const std::string longSong = LongSong();
  const std::string other = Path("long2.mid");
  fs::copy_file(longSong, other);
  const pid_t run =
      Spawn(VORNELLE_RENDERER, {quick, longSong, other, "--output-dir", Path("out"), "-j", "3",
                                "--max-length", "50000", "--library", VORNELLE_LIBRARY});
  ASSERT_GT(run, 0);
  for (int i = 0; i < 1000 && !fs::exists(dir / "out" / "quick.wav"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(TemporaryFileAppears(dir / "out", 2)) << "both long songs under way";
  kill(run, SIGKILL);
  EXPECT_EQ(Wait(run, 10.0), 128 + SIGKILL);
  Collect(Outcome{});
  EXPECT_EQ(ListingOf(dir / "out"), std::vector<std::string>{"quick.wav"});
}

// On a terminal a batch shows the songs done and the time left, redrawn on one line; `script`
// gives the program a terminal, and `timeout` stops it with SIGINT once the line has appeared.
TEST_F(BatchTest, OnATerminalABatchShowsSongsDoneAndTimeLeft) {
  if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "script (util-linux) is missing";
  const std::string song = LongSong();
  fs::create_directory(dir / "b");
  fs::copy_file(song, dir / "b" / "other.mid");
  const std::string command = "timeout -s INT 3.5 '" VORNELLE_RENDERER "' '" + song + "' '" +
                              Path("b/other.mid") + "' --output-dir '" + Path("out") +
                              "' -j 1 --max-length 50000 --library '" VORNELLE_LIBRARY "'";
  const Outcome r = Exec("/usr/bin/script", {"-qec", command, "/dev/null"});
  EXPECT_EQ(r.status, 124) << r.out;
  EXPECT_NE(r.out.find("\r0 of 2 songs done, "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" left\033[K"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("stopped: 0 of 2 songs written"), std::string::npos) << r.out;
  EXPECT_TRUE(ListingOf(dir / "out").empty());
}

}  // namespace
