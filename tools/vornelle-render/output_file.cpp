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

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty() && !committed_) unlink(temp_.c_str());
}

std::string OutputFile::Create(const std::string& finalPath) {
  final_ = finalPath;
  struct stat st;
  if (stat(finalPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return "cannot write " + finalPath + ": is a directory";
  }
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
  const mode_t mask = umask(0);
  umask(mask);
  if (chmod(temp_.c_str(), kNewFileMode & ~mask) != 0 || rename(temp_.c_str(), final_.c_str()) != 0) {
    return "cannot write " + final_ + ": " + std::strerror(errno);
  }
  committed_ = true;
  return "";
}
