// An output file written under a temporary name beside its final one and renamed into place
// only once complete, so a failed or interrupted run leaves no partial file and an existing
// file is replaced only by a finished one. Only a regular file is ever replaced: a device, FIFO,
// socket or directory at the final path (also behind a symlink) is refused and left as it is.
#pragma once

#include <string>

// Why a new file may not replace what is at `path` ("is a character device"), or "" when it
// may: nothing is there, or a regular file (also through a symlink), or a dangling symlink.
std::string NotAFile(const std::string& path);

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // removes the temporary file unless committed

  // Creates the temporary file (mode 0600 until committed). Returns "" or a problem that names
  // the final path.
  std::string Create(const std::string& finalPath);
  const std::string& TempPath() const { return temp_; }
  int Descriptor() const { return fd_; }
  // Hands the descriptor over to a library that closes it itself.
  void Release() { fd_ = -1; }
  // The usual permissions for a new file, then the rename onto the final path, unless something
  // other than a regular file has appeared there since Create.
  std::string Commit();

 private:
  std::string final_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};
