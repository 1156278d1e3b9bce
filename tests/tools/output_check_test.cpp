// The outputs of one run, checked before any work: things that are not files (a FIFO, a
// socket, a directory, a symlink to one) are refused and left as they are, and no output may
// be the song or another output, however the names are spelled.
#include "output_check.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "output_file.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Wants more than four characters, so "x.png" passes but a bare ".png" does not, and size() - 4
// cannot wrap on a shorter name. The comparison is case-sensitive.
bool IsPicture(const std::string& path) {
  return path.size() > 4 && path.substr(path.size() - 4) == ".png";
}

// Each test starts with one entry of every kind the checks must tell apart, made in SetUp in a
// scratch folder of its own. The rows below refer to these entries by name.
class OutputCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(Path("song.mid")) << "song";
    std::ofstream(Path("old.wav")) << "old";
    ASSERT_EQ(mkfifo(Path("fifo.wav").c_str(), 0600), 0);
    fs::create_directory(Path("folder.wav"));
    fs::create_directory(Path("sub"));
    fs::create_symlink(Path("fifo.wav"), Path("to-fifo.wav"));
    fs::create_symlink(Path("old.wav"), Path("to-old.wav"));
    fs::create_symlink(Path("nowhere.wav"), Path("dangling.wav"));
    // A second name for the song's own inode: comparing spellings or resolving symlinks cannot
    // reveal it, only comparing file identity can.
    fs::create_hard_link(Path("song.mid"), Path("linked.wav"));
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array, so the copy below needs a path strictly shorter than it, leaving
    // room for the final NUL.
    ASSERT_LT(Path("socket.wav").size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, Path("socket.wav").c_str());
    // Binding is what creates the socket's entry in the folder. Closing the descriptor afterwards
    // does not remove that entry, so the tests still find it.
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(s);
  }
  std::string Path(const char* name) const { return (dir / name).string(); }

  ScratchDir scratch;
  // Must stay declared after scratch: members are initialised in declaration order and this one
  // reads scratch.
  const fs::path dir = scratch.path();
};

TEST_F(OutputCheckTest, OnlyRegularFilesMayBeReplaced) {
  const struct {
    const char* name;
    const char* problem;  // "" when the name may be written
  } rows[] = {
      {"new.wav", ""},
      {"old.wav", ""},
      {"to-old.wav", ""},    // a symlink to a file
      {"dangling.wav", ""},  // a symlink to nothing
      {"fifo.wav", "is a FIFO (named pipe), not a regular file"},
      {"to-fifo.wav", "is a FIFO (named pipe), not a regular file"},
      {"socket.wav", "is a socket, not a regular file"},
      {"folder.wav", "is a directory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(NotAFile(Path(row.name)), row.problem);
    // NotAFile gives the bare phrase and CheckOutputs wraps it, so folder.wav gives "cannot write
    // <path>: it is a directory". The null kind test keeps the name's ending out of the verdict.
    const std::string problem =
        CheckOutputs(Path("song.mid"), {{"-o", Path(row.name), nullptr, nullptr}});
    if (*row.problem == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_EQ(problem, "cannot write " + Path(row.name) + ": it " + row.problem);
    }
  }
  // Even when asked directly, the temporary-file writer leaves such a path alone.
  OutputFile fifo;
  EXPECT_NE(fifo.Create(Path("to-fifo.wav")).find("FIFO"), std::string::npos);
  struct stat st;
  // lstat looks at the FIFO's own name, not the link passed to Create, so a regular file renamed
  // over the link's target would show here.
  ASSERT_EQ(lstat(Path("fifo.wav").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(OutputCheckTest, NoOutputIsTheSongOrAnotherOutput) {
  const std::string song = Path("song.mid");
  // The folder sub has to exist for the system to resolve this spelling to the song.
  const std::string spelledOtherwise = Path("sub") + "/../song.mid";
  const struct {
    std::vector<OutputPath> outputs;
    // When two outputs clash, the message opens with the later one's path as it was spelled, then
    // names both options in the order given.
    std::string expected;
    const char* why;
  } rows[] = {
      {{{"-o", Path("a.wav"), nullptr, nullptr}, {"--wave", Path("a.png"), IsPicture, ".png"}},
       "",
       "two files"},
      {{{"--wave", song, nullptr, nullptr}},
       song + ": --wave would replace the song itself",
       "the song by its own name"},
      {{{"--wave", spelledOtherwise, nullptr, nullptr}},
       spelledOtherwise + ": --wave would replace the song itself",
       "the song through .."},
      {{{"-o", Path("linked.wav"), nullptr, nullptr}},
       Path("linked.wav") + ": -o would replace the song itself",
       "a hard link to the song"},
      {{{"-o", Path("x.png"), nullptr, nullptr},
        {"--wave", Path("sub/../x.png"), IsPicture, ".png"}},
       Path("sub/../x.png") + ": -o and --wave name the same file",
       "two spellings of a file not yet there"},
      {{{"-o", Path("old.wav"), nullptr, nullptr},
        {"--wave", Path("to-old.wav"), nullptr, nullptr}},
       Path("to-old.wav") + ": -o and --wave name the same file",
       "a file and a symlink to it"},
      {{{"--wave", Path("w.jpg"), IsPicture, ".png"}},
       Path("w.jpg") + ": --wave takes a .png file",
       "the name's kind"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CheckOutputs(song, row.outputs), row.expected) << row.why;
  }
  // With no song path there is nothing to protect, so the output refused in the second row is
  // accepted here, although the file exists.
  EXPECT_EQ(CheckOutputs("", {{"--wave", song, nullptr, nullptr}}), "") << "no song read";
}

}  // namespace
