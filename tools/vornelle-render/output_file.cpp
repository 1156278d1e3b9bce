// An output file written under a temporary name and renamed into place once complete.
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr mode_t kNewFileMode = 0666;      // before the umask, as any program's new file
constexpr mode_t kPermissionBits = 07777;  // what a replaced file's mode keeps
// Hidden and short: the name does not depend on the final one, so it never passes the file
// system's longest name where the final name does not.
constexpr const char* kTempPattern = ".vornelle-XXXXXX";

// The process's umask, read once: reading it means setting it, which is not done again once
// several jobs may be creating files.
mode_t Umask() {
  static const mode_t mask = [] {
    const mode_t m = umask(0);
    umask(m);
    return m;
  }();
  return mask;
}

std::string Problem(const std::string& path, int err) {
  return "cannot write " + path + ": " + std::strerror(err);
}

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

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty() && !committed_) unlink(temp_.c_str());
  temp_.clear();
}

std::string OutputFile::Create(const std::string& finalPath) {
  final_ = finalPath;
  target_ = finalPath;
  const std::string notAFile = NotAFile(finalPath);
  if (!notAFile.empty()) return "cannot write " + finalPath + ": it " + notAFile;
  struct stat link;
  struct stat st;
  if (lstat(finalPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
      stat(finalPath.c_str(), &st) == 0) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(finalPath, ec);
    if (ec) return "cannot write " + finalPath + ": " + ec.message();
    target_ = resolved.string();
  }
  const size_t slash = target_.rfind('/');
  folder_ = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  if (slash + 1 == target_.size()) return "cannot write " + finalPath + ": no file name";
  Umask();
  std::string pattern = folder_ + kTempPattern;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = mkstemp(buffer.data());
  if (fd_ < 0) return Problem(finalPath, errno);
  temp_ = buffer.data();
  return "";
}

std::string OutputFile::Complete() {
  if (completed_) return "";
  int fd = fd_;
  fd_ = -1;
  // A file written by name (a library that opens it itself) is opened again to reach it.
  if (fd < 0) fd = open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Problem(final_, errno);
  const bool synced = fsync(fd) == 0;
  const int err = errno;
  // Some errors of earlier writes surface only at close.
  const bool closed = close(fd) == 0;
  if (!synced) return Problem(final_, err);
  if (!closed) return Problem(final_, errno);
  completed_ = true;
  return "";
}

std::string OutputFile::Commit() {
  std::string problem = Complete();
  if (!problem.empty()) return problem;
  const std::string notAFile = NotAFile(target_);
  if (!notAFile.empty()) return "cannot write " + final_ + ": it " + notAFile;
  struct stat old;
  const mode_t mode = stat(target_.c_str(), &old) == 0 ? (old.st_mode & kPermissionBits)
                                                       : (kNewFileMode & ~Umask());
  if (chmod(temp_.c_str(), mode) != 0 || rename(temp_.c_str(), target_.c_str()) != 0) {
    return Problem(final_, errno);
  }
  committed_ = true;
  return "";
}
