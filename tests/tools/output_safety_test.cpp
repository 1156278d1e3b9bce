// What a user must not lose: a run on a full disk fails and keeps the older file; a closed pipe
// or terminal stops the run and leaves nothing; names of any valid length work; a stopped or
// failed run writes no picture; a replaced file keeps its permissions and a link its target;
// and the same song and options give the same bytes, run after run.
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

// One note held for `seconds` (at the default 120 BPM).
std::vector<uint8_t> HeldNote(uint32_t seconds) {
  TrackBytes t;
  t.NoteOn(0, 0, 57, 100).NoteOff(seconds * 2 * kPpqn, 0, 57).End();
  return MidiFile(0, kPpqn, {t});
}

// `count` short notes one after another: a write log of two lines per note.
std::vector<uint8_t> ManyNotes(int count) {
  TrackBytes t;
  for (int i = 0; i < count; ++i)
    t.NoteOn(0, 0, 45 + i % 24, 100).NoteOff(kPpqn / 2, 0, 45 + i % 24);
  t.End();
  return MidiFile(0, kPpqn, {t});
}

class OutputSafetyTest : public RenderRun {
 protected:
  // A shell script run as root in a private mount namespace; skipped with a message where that
  // cannot be had. The script exits 99 when its own set-up fails.
  Outcome InPrivateMounts(const std::string& script) {
    if (geteuid() != 0) {
      skipped = "needs root to mount a small file system in a private mount namespace";
      return {};
    }
    const Outcome r =
        Exec("/usr/bin/unshare", {"--mount", "--propagation", "private", "/bin/sh", "-c", script});
    if (r.status == 99 || (r.status == 1 && r.out.empty())) {
      skipped = "no private mount namespace here: " + r.err;
    }
    return r;
  }
  std::string skipped;
};

// The disk fills while the file is written, or at the encoder's last flush as it is closed: the
// run says so and fails, and the older file of that name is kept, in every format, and also when
// the samples pass the memory budget into a scratch file on the same disk.
TEST_F(OutputSafetyTest, AFullDiskFailsTheRunAndKeepsTheOlderFile) {
  const std::string song = Write("note.mid", HeldNote(3));
  const struct {
    const char* name;
    std::vector<std::string> options;
  } rows[] = {
      {"x.flac", {}},
      {"x.flac", {"--format", "flac24"}},
      {"x.wav", {}},
      {"x.wav", {"--format", "wavfloat", "--gain", "0"}},
      {"x.wav", {"--memory-budget", "4096"}},
  };
  for (const auto& row : rows) {
    std::string options;
    for (const std::string& o : row.options) options += " " + o;
    SCOPED_TRACE(row.name + options);
    // The complete file's size, to make the disk just too small for it.
    std::vector<std::string> args = {song, "-o", Path(row.name)};
    args.insert(args.end(), row.options.begin(), row.options.end());
    ASSERT_EQ(Render(args).status, 0);
    const uintmax_t size = fs::file_size(Path(row.name));
    // One 4 KiB page for the older file, and one page too few for the new one: the disk fills
    // with the file's last bytes, which for FLAC the encoder writes as the file is closed.
    const uintmax_t pages = (size + 4095) / 4096;
    fs::remove(Path(row.name));
    const std::string disk = Path("disk");
    fs::create_directory(disk);
    const std::string script = "mount -t tmpfs -o size=" + std::to_string(pages * 4) + "k tmpfs '" +
                               disk +
                               "' || exit 99\n"
                               "echo older > '" +
                               disk + "/" + row.name + "'\n'" VORNELLE_RENDERER "' '" + song +
                               "' -o '" + disk + "/" + row.name + "'" + options +
                               " --library '" VORNELLE_LIBRARY
                               "'; echo \"status $?\"\n"
                               "ls -A '" +
                               disk + "'; [ \"$(cat '" + disk + "/" + row.name +
                               "')\" = older ] && echo kept || echo replaced\n";
    const Outcome r = InPrivateMounts(script);
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    EXPECT_EQ(r.out, std::string("status 1\n") + row.name + "\nkept\n") << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("\n"), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_TRUE(fs::is_empty(disk)) << "the namespace's files reached the real folder";
    fs::remove(disk);
  }
}

// `-v | head`: the reader of the log goes away and the renderer gets SIGPIPE; a closed terminal
// sends SIGHUP. Either stops the run as Ctrl-C does: the shell's status, no file left.
TEST_F(OutputSafetyTest, AClosedPipeOrTerminalStopsTheRunAndLeavesNothing) {
  const std::string song = Write("many.mid", ManyNotes(7200));
  const Outcome piped =
      Exec("/bin/bash", {"-c", "'" VORNELLE_RENDERER "' '" + song + "' -o '" + Path("out.wav") +
                                   "' -v --library '" VORNELLE_LIBRARY
                                   "' | head -n 2 >/dev/null; echo \"${PIPESTATUS[0]}\""});
  EXPECT_EQ(piped.out, "141\n") << piped.err;
  EXPECT_EQ(Listing(), std::vector<std::string>{"many.mid"});

  const std::string longSong = LongSong();
  const pid_t pid = Spawn(VORNELLE_RENDERER, {longSong, "-o", Path("out.wav"), "--max-length",
                                              "50000", "--library", VORNELLE_LIBRARY});
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(TemporaryFileAppears(dir));
  kill(pid, SIGHUP);
  const Outcome hung = Collect(Outcome{Wait(pid, 10.0), "", ""});
  EXPECT_EQ(hung.status, 129) << hung.err;
  EXPECT_EQ(hung.err, "vornelle-render: " + Path("out.wav") + ": interrupted; nothing written\n");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"long.mid", "many.mid"}));
}

// What is at the output's name is checked again when the render is done: a FIFO put in place of
// the file while the song renders is refused and left as it is, and nothing else is written.
TEST_F(OutputSafetyTest, AFifoPutInPlaceDuringTheRenderIsNotReplaced) {
  const std::string song = Write("long-note.mid", HeldNote(300));
  const std::string out = Path("out.wav");
  std::ofstream(out) << "an older take";
  const pid_t pid = Spawn(VORNELLE_RENDERER, {song, "-o", out, "--rate", "192000", "--gain", "0",
                                              "--library", VORNELLE_LIBRARY});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(TemporaryFileAppears(dir));
  fs::remove(out);
  ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
  const Outcome r = Collect(Outcome{Wait(pid, 60.0), "", ""});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(out + ": it is a FIFO (named pipe), not a regular file"), std::string::npos)
      << r.err;
  struct stat st;
  ASSERT_EQ(lstat(out.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
  EXPECT_EQ(Listing(), (std::vector<std::string>{"long-note.mid", "out.wav"}));
}

// Up to the longest name the file system takes (255 bytes), for the audio and the pictures.
TEST_F(OutputSafetyTest, NamesOfAnyValidLengthAreWritten) {
  const std::string song = Write("note.mid", HeldNote(1));
  for (size_t length : {239u, 240u, 255u}) {
    SCOPED_TRACE(length);
    const std::string audio = (dir / (std::string(length - 4, 'a') + ".wav")).string();
    const std::string picture = (dir / (std::string(length - 4, 'p') + ".svg")).string();
    const Outcome r = Render({song, "-o", audio, "--wave", picture});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(ReadAudio(audio).samples.empty());
    EXPECT_GT(fs::file_size(picture), 0u);
  }
}

// Every output is renamed into place together at the end: a run stopped during the render, or
// one whose song fails, leaves older pictures as they were and writes no new one.
TEST_F(OutputSafetyTest, AStoppedOrFailedRunWritesNoPicture) {
  const std::string longSong = LongSong();
  std::vector<uint8_t> cut = HeldNote(1);
  cut.resize(cut.size() - 5);
  const std::string broken = Write("broken.mid", cut);
  std::ofstream(Path("w.png")) << "an older picture";
  const std::vector<std::string> pictures = {"--wave",      Path("w.png"), "--wave-sheet",
                                             Path("s.svg"), "--library",   VORNELLE_LIBRARY};
  auto args = [&](const std::string& song) {
    std::vector<std::string> a = {song, "-o", Path("a.wav"), "--max-length", "50000"};
    a.insert(a.end(), pictures.begin(), pictures.end());
    return a;
  };
  const Outcome failed = Exec(VORNELLE_RENDERER, args(broken));
  EXPECT_EQ(failed.status, 1) << failed.err;

  const pid_t pid = Spawn(VORNELLE_RENDERER, args(longSong));
  ASSERT_GT(pid, 0);
  // The two pictures' temporary files, then the audio's: the pictures are drawn.
  EXPECT_TRUE(TemporaryFileAppears(dir, 3));
  kill(pid, SIGINT);
  const Outcome stopped = Collect(Outcome{Wait(pid, 10.0), "", ""});
  EXPECT_EQ(stopped.status, 130) << stopped.err;
  EXPECT_EQ(stopped.err, "vornelle-render: " + Path("a.wav") + ": interrupted; nothing written\n");
  EXPECT_EQ(Slurp(Path("w.png")), "an older picture");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"broken.mid", "long.mid", "w.png"}));
}

// Ctrl-C during a picture-only run is not ignored. The run is frozen while it draws (its
// temporary file there, the final one not yet), Ctrl-C sent, and it is let go again.
TEST_F(OutputSafetyTest, CtrlCStopsAPictureOnlyRun) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const pid_t pid =
        Spawn(VORNELLE_RENDERER, {"--wave-sheet", Path("s.png"), "--library", VORNELLE_LIBRARY});
    ASSERT_GT(pid, 0);
    bool drawing = false;
    for (int i = 0; i < 5000 && !drawing; ++i) {
      drawing = TemporaryFiles(dir) > 0;
      if (!drawing) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(pid, SIGSTOP);
    const bool caught = drawing && !fs::exists(Path("s.png"));
    kill(pid, SIGINT);
    kill(pid, SIGCONT);
    const Outcome r = Collect(Outcome{Wait(pid, 10.0), "", ""});
    if (!caught) {  // it finished before it was frozen: try again
      fs::remove(Path("s.png"));
      continue;
    }
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_TRUE(Listing().empty());
    return;
  }
  GTEST_SKIP() << "the picture was always drawn before the run could be frozen";
}

TEST_F(OutputSafetyTest, AReplacedFileKeepsItsModeAndALinkItsTarget) {
  const std::string song = Write("note.mid", HeldNote(1));
  std::ofstream(Path("private.wav")) << "private";
  ASSERT_EQ(chmod(Path("private.wav").c_str(), 0600), 0);
  ASSERT_EQ(Render({song, "-o", Path("private.wav")}).status, 0);
  struct stat st;
  ASSERT_EQ(stat(Path("private.wav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_FALSE(ReadAudio(Path("private.wav")).samples.empty());

  fs::create_directory(dir / "data");
  std::ofstream(Path("data/take.wav")) << "old";
  fs::create_symlink("data/take.wav", dir / "latest.wav");
  ASSERT_EQ(Render({song, "-o", Path("latest.wav")}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "latest.wav"));
  EXPECT_EQ(Slurp(Path("data/take.wav")), Slurp(Path("private.wav")));
  EXPECT_EQ(ListingOf(dir / "data"), std::vector<std::string>{"take.wav"});
}

// Files written a second apart, in every format, hold the same bytes: no time stamp in them.
TEST_F(OutputSafetyTest, TheSameSongGivesTheSameBytes) {
  const std::string song = Write("note.mid", HeldNote(1));
  const char* formats[] = {"wav16", "wav24", "wavfloat", "flac16", "flac24"};
  for (const char* run : {"1", "2"}) {
    for (const char* format : formats) {
      const std::string name = std::string(format) + "-" + run + ".audio";
      ASSERT_EQ(Render({song, "-o", Path(name.c_str()), "--format", format}).status, 0);
    }
    if (*run == '1') std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  }
  for (const char* format : formats) {
    SCOPED_TRACE(format);
    const std::string first = Slurp(dir / (std::string(format) + "-1.audio"));
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, Slurp(dir / (std::string(format) + "-2.audio")));
  }
}

}  // namespace
