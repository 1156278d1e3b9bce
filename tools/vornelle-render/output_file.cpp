// An output file written unnamed (or under a temporary name) and renamed into place once
// complete.
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

namespace {

constexpr mode_t kNewFileMode = 0666;      // before the umask, as any program's new file
constexpr mode_t kPermissionBits = 07777;  // what a replaced file's mode keeps
// Hidden and short: the name does not depend on the final one, so it never passes the file
// system's longest name where the final name does not.
constexpr const char* kTempPrefix = ".vornelle-";
constexpr const char* kTempPattern = ".vornelle-XXXXXX";
constexpr int32_t kTempNameLetters = 6;
// Names tried for an unnamed file before giving up: each is taken only by another file of that
// name, which another run holds for a moment.
constexpr int32_t kNameAttempts = 100;
// Where an unnamed file is reached by name, to write it and to link it into its folder.
constexpr const char* kOwnDescriptors = "/proc/self/fd/";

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

int OpenUnnamed(const std::string& folder) {
  return open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

int OpenTemporary(const std::string& folder, std::string& name) {
  std::string pattern = folder + kTempPattern;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd >= 0) name = buffer.data();
  return fd;
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty() && !committed_) unlink(temp_.c_str());
  temp_.clear();
  writePath_.clear();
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
  return CreateUnnamed().empty() ? "" : CreateNamed();
}

// An unnamed file needs O_TMPFILE from the file system and /proc to name it later; without
// either the caller falls back to a named one (the first problem is not the user's).
std::string OutputFile::CreateUnnamed() {
  if (access(kOwnDescriptors, X_OK) != 0) return "no /proc";
  fd_ = OpenUnnamed(folder_);
  if (fd_ < 0) return std::strerror(errno);
  unnamed_ = true;
  writePath_ = kOwnDescriptors + std::to_string(fd_);
  return "";
}

std::string OutputFile::CreateNamed() {
  fd_ = OpenTemporary(folder_, temp_);
  if (fd_ < 0) return Problem(final_, errno);
  writePath_ = temp_;
  return "";
}

// The unnamed file linked into its folder under a fresh hidden name, from which the rename
// takes it into place.
std::string OutputFile::Name() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 pick(seed());
  std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
  for (int32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = folder_ + kTempPrefix;
    for (int32_t i = 0; i < kTempNameLetters; ++i) name += kLetters[letter(pick)];
    if (linkat(AT_FDCWD, writePath_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp_ = name;
      return "";
    }
    if (errno != EEXIST) return Problem(final_, errno);
  }
  return Problem(final_, EEXIST);
}

std::string OutputFile::Complete() {
  if (completed_) return "";
  if (unnamed_) {
    // The descriptor is the file's only hold until it is named.
    if (fsync(fd_) != 0) return Problem(final_, errno);
    completed_ = true;
    return "";
  }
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
  if (unnamed_) {
    if (fchmod(fd_, mode) != 0) return Problem(final_, errno);
    problem = Name();
    if (!problem.empty()) return problem;
    // Named now, so the descriptor can go; some errors of earlier writes surface only here.
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return Problem(final_, errno);
  } else if (chmod(temp_.c_str(), mode) != 0) {
    return Problem(final_, errno);
  }
  if (rename(temp_.c_str(), target_.c_str()) != 0) return Problem(final_, errno);
  committed_ = true;
  return "";
}
