// OutputFile: written beside the file it replaces under a short hidden name, renamed into place
// only when committed, keeping a replaced file's permissions, and written through a symbolic
// link to the link's target.
#include "output_file.h"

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
    EXPECT_EQ(fs::path(file.TempPath()).parent_path(), dir);
    EXPECT_TRUE(fs::path(file.TempPath()).filename().string().starts_with(".vornelle-"));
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
  EXPECT_EQ(fs::path(file.TempPath()).parent_path(), fs::canonical(dir / "data"));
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

}  // namespace
