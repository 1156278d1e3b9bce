// OutputFile: written unnamed beside the file it replaces (or under a short hidden name where
// the file system has no unnamed files), renamed into place only when committed, keeping a
// replaced file's permissions, written through a symbolic link to the link's target, and never
// over something that stopped being a regular file.
#include "output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "render_run.h"

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public RenderRun {
 protected:
  // Creates, writes `text` through the descriptor and commits.
  std::string Replace(const std::string& path, const std::string& text) {
    OutputFile file;
    std::string problem = file.Create(path);
    if (!problem.empty()) return problem;
    if (write(file.Descriptor(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      return "short write";
    }
    return file.Commit();
  }
  // The folder the file is in: an unnamed file's /proc entry names it too.
  static fs::path FolderOf(const OutputFile& file) {
    const fs::path where =
        file.Unnamed() ? fs::read_symlink(file.WritePath()) : fs::path(file.WritePath());
    return where.parent_path();
  }
  static mode_t Mode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
};

TEST_F(OutputFileTest, NothingAppearsUntilCommitted) {
  {
    OutputFile file;
    ASSERT_EQ(file.Create(Path("a.wav")), "");
    EXPECT_EQ(file.FinalPath(), Path("a.wav"));
    EXPECT_EQ(FolderOf(file), dir);
    if (file.Unnamed()) {
      EXPECT_TRUE(Listing().empty()) << "an unnamed file has no name in its folder";
    } else {
      EXPECT_TRUE(fs::path(file.WritePath()).filename().string().starts_with(".vornelle-"));
    }
    ASSERT_EQ(file.Complete(), "");
    EXPECT_FALSE(fs::exists(Path("a.wav")));
  }
  EXPECT_TRUE(Listing().empty()) << "an uncommitted file is removed";
  ASSERT_EQ(Replace(Path("b.wav"), "new"), "");
  EXPECT_EQ(Slurp(Path("b.wav")), "new");
  EXPECT_EQ(Listing(), std::vector<std::string>{"b.wav"});
}

// The temporary name does not grow with the final one: a name of the longest length the file
// system takes (255 bytes) is written as any other.
TEST_F(OutputFileTest, NamesOfAnyValidLengthWork) {
  for (size_t length : {200u, 240u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'a') + ".wav";
    ASSERT_EQ(Replace((dir / name).string(), "x"), "");
    EXPECT_EQ(Slurp(dir / name), "x");
  }
  EXPECT_NE(Replace((dir / (std::string(252, 'a') + ".wav")).string(), "x"), "")
      << "a name the file system refuses is still refused";
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsPermissions) {
  const mode_t mask = umask(022);
  const struct {
    mode_t before;  // 0 for no file there
    mode_t after;
  } rows[] = {{0600, 0600}, {0640, 0640}, {0755, 0755}, {0, 0644}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.before);
    const std::string path = Path("take.wav");
    fs::remove(path);
    if (row.before != 0) {
      std::ofstream(path) << "old";
      ASSERT_EQ(chmod(path.c_str(), row.before), 0);
    }
    ASSERT_EQ(Replace(path, "new"), "");
    EXPECT_EQ(Mode(path), row.after);
  }
  umask(mask);
}

// A link to a regular file stays a link, and its target gets the new contents; the temporary
// file is made in the target's folder, so the rename never crosses file systems.
TEST_F(OutputFileTest, ALinkIsWrittenThroughToItsTarget) {
  fs::create_directory(dir / "data");
  std::ofstream(Path("data/take.wav")) << "old";
  fs::create_symlink("data/take.wav", dir / "latest.wav");
  OutputFile file;
  ASSERT_EQ(file.Create(Path("latest.wav")), "");
  EXPECT_EQ(FolderOf(file), fs::canonical(dir / "data"));
  ASSERT_EQ(write(file.Descriptor(), "new", 3), 3);
  ASSERT_EQ(file.Commit(), "");
  EXPECT_TRUE(fs::is_symlink(dir / "latest.wav"));
  EXPECT_EQ(Slurp(Path("data/take.wav")), "new");
  EXPECT_EQ(ListingOf(dir / "data"), std::vector<std::string>{"take.wav"});
  // A link to nothing is replaced by the new file, as before.
  fs::create_symlink("nowhere.wav", dir / "dangling.wav");
  ASSERT_EQ(Replace(Path("dangling.wav"), "made"), "");
  EXPECT_FALSE(fs::is_symlink(dir / "dangling.wav"));
  EXPECT_EQ(Slurp(Path("dangling.wav")), "made");
}

// A library that writes the file by name (the pictures' Cairo) reaches the same file.
TEST_F(OutputFileTest, AFileWrittenByNameIsCommitted) {
  OutputFile file;
  ASSERT_EQ(file.Create(Path("w.png")), "");
  std::ofstream(file.WritePath(), std::ios::binary) << "drawn";
  ASSERT_EQ(file.Commit(), "");
  EXPECT_EQ(Slurp(Path("w.png")), "drawn");
  EXPECT_EQ(Listing(), std::vector<std::string>{"w.png"});
}

// What is at the final path is checked again at the commit: a FIFO, a folder or a device put
// in place of the file while it was written is refused and left, and the new file goes.
TEST_F(OutputFileTest, ATargetThatStoppedBeingAFileIsNotReplaced) {
  const struct {
    const char* why;
    const char* problem;
    void (*replace)(const std::string& path);
  } rows[] = {
      {"a FIFO", "is a FIFO (named pipe)", [](const std::string& p) { mkfifo(p.c_str(), 0600); }},
      {"a folder", "is a directory", [](const std::string& p) { fs::create_directory(p); }},
      {"a link to a device", "is a character device",
       [](const std::string& p) { fs::create_symlink("/dev/null", p); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string path = Path("take.wav");
    fs::remove_all(path);
    std::ofstream(path) << "old";
    OutputFile file;
    ASSERT_EQ(file.Create(path), "");
    ASSERT_EQ(write(file.Descriptor(), "new", 3), 3);
    fs::remove(path);
    row.replace(path);
    const std::string problem = file.Commit();
    EXPECT_NE(problem.find(row.problem), std::string::npos) << problem;
    file.Discard();
    EXPECT_EQ(Listing(), std::vector<std::string>{"take.wav"}) << "nothing else is left";
    EXPECT_FALSE(fs::is_regular_file(path));
  }
}

}  // namespace
