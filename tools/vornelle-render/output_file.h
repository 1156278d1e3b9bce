// An output file written unnamed in the folder of its final one and given its name only once
// complete on disk, so a failed, interrupted or killed run leaves no partial file and an
// existing file is replaced only by a finished one, keeping its permissions. Where the file
// system has no unnamed files, it is written under a hidden temporary name instead, which a
// killed run leaves behind. A name that is a symbolic link to a regular file is written
// through: the link's target is replaced. Only a regular file is ever replaced: a device,
// FIFO, socket or directory at the final path (also behind a symlink) is refused and left as
// it is.
#pragma once

#include <string>

// Why a new file may not replace what is at `path` ("is a character device"), or "" when it
// may: nothing is there, or a regular file (also through a symlink), or a dangling symlink.
std::string NotAFile(const std::string& path);

// A new file in `folder` ("" for the working one, else ending in a slash), open for reading and
// writing with mode 0600: unnamed, or -1 (errno says why) where the file system has no
// unnamed files.
int OpenUnnamed(const std::string& folder);
// The same under a fresh hidden name in `folder`, set in `name`; -1 when none can be made.
int OpenTemporary(const std::string& folder, std::string& name);

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // removes the temporary file unless committed

  // Creates the file (mode 0600 until committed) in the folder of the file that will be
  // replaced: unnamed, or under a hidden temporary name whose length does not grow with the
  // final one, so any name the file system takes works. Returns "" or a problem that names the
  // final path.
  std::string Create(const std::string& finalPath);
  // The name as the user gave it, for messages.
  const std::string& FinalPath() const { return final_; }
  // A name that opens the file, for a library that writes it by name: the temporary name, or
  // the unnamed file's entry in /proc/self/fd.
  const std::string& WritePath() const { return writePath_; }
  // Whether the file has no name in its folder until Commit.
  bool Unnamed() const { return unnamed_; }
  // The folder the temporary file is in (with a trailing slash, or "" for the working one),
  // where other scratch files of this output belong too.
  const std::string& Folder() const { return folder_; }
  // The file's descriptor, open until Complete (an unnamed file's until Commit).
  int Descriptor() const { return fd_; }
  // Brings what was written (through the descriptor or by name) onto the disk and closes the
  // descriptor, which an unnamed file keeps until it is named; every step checked. Returns ""
  // or a problem naming the final path.
  std::string Complete();
  // The replaced file's permissions (or the usual ones for a new file); an unnamed file then
  // takes a hidden temporary name; then the rename onto the final path's file, unless
  // something other than a regular file has appeared there since Create. Completes the file
  // first if that was not done.
  std::string Commit();
  // Removes the file now.
  void Discard();

 private:
  std::string final_;
  std::string target_;  // the file replaced: the final path, or the regular file it links to
  std::string folder_;
  std::string temp_;  // the file's temporary name, once it has one
  std::string writePath_;
  int fd_ = -1;
  bool unnamed_ = false;
  bool completed_ = false;
  bool committed_ = false;

  std::string CreateUnnamed();
  std::string CreateNamed();
  std::string Name();
};
