// An output file written under a temporary name beside its final one and renamed into place
// only once complete, so a failed or interrupted run leaves no partial file and an existing
// file is replaced only by a finished one.
#pragma once

#include <string>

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
  // The usual permissions for a new file, then the rename onto the final path.
  std::string Commit();

 private:
  std::string final_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};
