// The files one run will write, checked together before any work is done: each must be a file
// name of its kind, must not name a device, FIFO, socket or directory, and must be neither the
// song that is read nor another output of the same run.
#pragma once

#include <string>
#include <vector>

struct OutputPath {
  const char* option;  // the option that named it ("-o", "--wave"), for messages
  std::string path;    // as the user gave it
  // Whether the name has an extension of this output's kind, and which ones those are
  // (".png or .svg"); null where the caller has already checked the name.
  bool (*nameFits)(const std::string& path);
  const char* kinds;
};

// "" or a one-line problem naming the path as the user gave it. `input` may be empty (no song).
std::string CheckOutputs(const std::string& input, const std::vector<OutputPath>& outputs);

// What a name reaches, as a key: the device and inode of a file that exists, else the path once
// symlinks and "." and ".." are resolved; "" when neither can be had. Two names reach the same
// file when their keys are equal and not "", so a run of many files compares them in a map.
std::string FileIdentity(const std::string& path);
// Whether two names reach the same file: the same inode where both exist, else the same path
// once symlinks and "." and ".." are resolved.
bool SameFile(const std::string& a, const std::string& b);
