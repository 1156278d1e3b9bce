// A MIDI file read from disk for the song reader, with the standard library only.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "song/song.h"

namespace {

constexpr size_t kReadBytes = size_t{1} << 16;

// Returns an empty string on success, even for an empty file, which ParseSong then refuses.
std::string ReadFile(const std::string& path, std::vector<uint8_t>& bytes,
                     const volatile int* stop) {
  std::error_code ec;
  // With `ec` a failed check yields false instead of throwing, so a missing path goes on to fopen,
  // whose errno names the cause.
  if (std::filesystem::is_directory(path, ec)) return "is a directory, not a MIDI file";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::string("cannot open: ") + std::strerror(errno);
  bytes.clear();
  std::vector<uint8_t> chunk(kReadBytes);
  size_t n;
  std::string problem;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) {
    // Tested before the append, so `bytes` never passes kMaxSongBytes; a file of exactly 64 MiB is
    // accepted.
    if (bytes.size() + n > static_cast<size_t>(kMaxSongBytes)) {
      problem = "too large for a MIDI file";
      break;
    }
    if (stop != nullptr && *stop) {
      problem = "interrupted";
      break;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<long>(n));
  }
  // Saved at once, as later library calls may change errno.
  const int err = errno;
  // fread gives 0 both at the end and on an error; ferror tells them apart.
  if (problem.empty() && std::ferror(f) != 0)
    problem = std::string("cannot read: ") + std::strerror(err);
  std::fclose(f);
  return problem;
}

}  // namespace

SongLoad LoadSong(const std::string& path, uint16_t channels, const volatile int* stop) {
  std::vector<uint8_t> bytes;
  SongLoad out{};
  out.problem = ReadFile(path, bytes, stop);
  // After a failure `bytes` may hold part of the file, so it is not parsed.
  if (!out.problem.empty()) return out;
  return ParseSong(bytes, channels, stop);
}
