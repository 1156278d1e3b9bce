// An output file written under a temporary name beside its final one and renamed into place
// only once complete on disk, so a failed or interrupted run leaves no partial file and an
// existing file is replaced only by a finished one, keeping its permissions. A name that is a
// symbolic link to a regular file is written through: the link's target is replaced. Only a
// regular file is ever replaced: a device, FIFO, socket or directory at the final path (also
// behind a symlink) is refused and left as it is.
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

  // Creates the temporary file (mode 0600 until committed) in the folder of the file that will
  // be replaced. Its name does not grow with the final one, so any name the file system takes
  // works. Returns "" or a problem that names the final path.
  std::string Create(const std::string& finalPath);
  // The name as the user gave it, for messages.
  const std::string& FinalPath() const { return final_; }
  const std::string& TempPath() const { return temp_; }
  // The folder the temporary file is in (with a trailing slash, or "" for the working one),
  // where other scratch files of this output belong too.
  const std::string& Folder() const { return folder_; }
  // The temporary file's descriptor, open until Complete.
  int Descriptor() const { return fd_; }
  // Brings what was written (through the descriptor or by name) onto the disk and closes the
  // descriptor; every step checked. Returns "" or a problem naming the final path.
  std::string Complete();
  // The replaced file's permissions (or the usual ones for a new file), then the rename onto
  // the final path's file, unless something other than a regular file has appeared there since
  // Create. Completes the file first if that was not done.
  std::string Commit();
  // Removes the temporary file now.
  void Discard();

 private:
  std::string final_;
  std::string target_;  // the file replaced: the final path, or the regular file it links to
  std::string folder_;
  std::string temp_;
  int fd_ = -1;
  bool completed_ = false;
  bool committed_ = false;
};
