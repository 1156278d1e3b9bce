// An output file written under a temporary name and renamed into place once complete.
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
constexpr mode_t kNewFileMode = 0666;  // before the umask, as any program's new file
}  // namespace

std::string NotAFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (S_ISCHR(st.st_mode)) return "is a character device, not a regular file";
  if (S_ISBLK(st.st_mode)) return "is a block device, not a regular file";
  if (S_ISFIFO(st.st_mode)) return "is a FIFO (named pipe), not a regular file";
  if (S_ISSOCK(st.st_mode)) return "is a socket, not a regular file";
  return "is not a regular file";
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty() && !committed_) unlink(temp_.c_str());
}

std::string OutputFile::Create(const std::string& finalPath) {
  final_ = finalPath;
  const std::string notAFile = NotAFile(finalPath);
  if (!notAFile.empty()) return "cannot write " + finalPath + ": it " + notAFile;
  const size_t slash = finalPath.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  if (name.empty()) return "cannot write " + finalPath + ": no file name";
  std::string pattern = dir + "." + name + ".partial-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = mkstemp(buffer.data());
  if (fd_ < 0) return "cannot write " + finalPath + ": " + std::strerror(errno);
  temp_ = buffer.data();
  return "";
}

std::string OutputFile::Commit() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  const std::string notAFile = NotAFile(final_);
  if (!notAFile.empty()) return "cannot write " + final_ + ": it " + notAFile;
  const mode_t mask = umask(0);
  umask(mask);
  if (chmod(temp_.c_str(), kNewFileMode & ~mask) != 0 ||
      rename(temp_.c_str(), final_.c_str()) != 0) {
    return "cannot write " + final_ + ": " + std::strerror(errno);
  }
  committed_ = true;
  return "";
}
