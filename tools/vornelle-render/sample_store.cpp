// One render's samples, in memory up to a budget and past it in an unlinked scratch file.
#include "sample_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output_file.h"

namespace {

// Samples moved to or from the scratch file per system call: 1 MiB.
constexpr int32_t kStagingSamples = 1 << 18;
constexpr size_t kLargePage = size_t{2} << 20;  // x86-64's large page

}  // namespace

SampleStore::~SampleStore() {
  if (fd_ >= 0) close(fd_);
  Unmap();
}

// Clearing both fields makes a second call do nothing, so Init and the destructor can each call
// this whatever the state.
void SampleStore::Unmap() {
  if (memory_ != nullptr) munmap(memory_, mapped_);
  memory_ = nullptr;
  mapped_ = 0;
}

void SampleStore::Init(const std::string& folder, const std::string& name, int64_t budgetBytes,
                       int64_t expectedFrames) {
  folder_ = folder;
  name_ = name;
  capacity_ = budgetBytes / static_cast<int64_t>(sizeof(float));
  if (capacity_ < 1) capacity_ = 1;
  Unmap();
  held_ = 0;
  // No more than the render can make is mapped: a short song takes little memory.
  if (expectedFrames > 0 && expectedFrames < capacity_) capacity_ = expectedFrames;
  const size_t bytes = static_cast<size_t>(capacity_) * sizeof(float);
  mapped_ = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    // No memory to keep the samples in: they all go to the scratch file.
    mapped_ = 0;
    capacity_ = 0;
  } else {
    memory_ = static_cast<float*>(p);
    madvise(p, mapped_, MADV_HUGEPAGE);
  }
  staging_.clear();
  count_ = 0;
  spooled_ = 0;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// Unnamed from the start; where the file system has no unnamed files, gone from the folder at
// once: the open descriptor keeps it until the render is done.
std::string SampleStore::OpenScratch() {
  fd_ = OpenUnnamed(folder_);
  if (fd_ < 0) {
    std::string name;
    fd_ = OpenTemporary(folder_, name);
    if (fd_ < 0) return "cannot write a scratch file beside " + name_ + ": " + std::strerror(errno);
    unlink(name.c_str());
  }
  staging_.reserve(kStagingSamples);
  return "";
}

std::string SampleStore::FlushStaging() {
  const char* bytes = reinterpret_cast<const char*>(staging_.data());
  size_t left = staging_.size() * sizeof(float);
  // write may take fewer bytes than asked, so the loop goes on from where it stopped and retries
  // after a signal. A return of 0 sets no errno, hence ENOSPC in the message.
  while (left > 0) {
    const ssize_t n = write(fd_, bytes, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      return "cannot write a scratch file beside " + name_ + ": " +
             std::strerror(n < 0 ? errno : ENOSPC);
    }
    bytes += n;
    left -= static_cast<size_t>(n);
  }
  spooled_ += static_cast<int64_t>(staging_.size());
  staging_.clear();
  return "";
}

std::string SampleStore::Append(const float* samples, int32_t count) {
  int32_t done = 0;
  const int64_t room = capacity_ - held_;
  if (room > 0) {
    const int32_t n = room < count ? static_cast<int32_t>(room) : count;
    std::memcpy(memory_ + held_, samples, static_cast<size_t>(n) * sizeof(float));
    held_ += n;
    done = n;
  }
  while (done < count) {
    if (fd_ < 0) {
      const std::string problem = OpenScratch();
      if (!problem.empty()) return problem;
    }
    const int32_t space = kStagingSamples - static_cast<int32_t>(staging_.size());
    const int32_t n = count - done < space ? count - done : space;
    staging_.insert(staging_.end(), samples + done, samples + done + n);
    done += n;
    if (static_cast<int32_t>(staging_.size()) == kStagingSamples) {
      const std::string problem = FlushStaging();
      if (!problem.empty()) return problem;
    }
  }
  count_ += count;
  return "";
}

std::string SampleStore::Replay(const std::function<std::string(const float*, int32_t)>& sink) {
  for (int64_t at = 0; at < held_; at += kStagingSamples) {
    const int64_t n = held_ - at < kStagingSamples ? held_ - at : kStagingSamples;
    const std::string problem = sink(memory_ + at, static_cast<int32_t>(n));
    if (!problem.empty()) return problem;
  }
  if (fd_ < 0) return "";
  // What the staging buffer still holds follows the file's samples.
  std::vector<float> tail;
  // staging_ becomes the read buffer below, so its unwritten samples must be moved out first or
  // the reads would overwrite them.
  tail.swap(staging_);
  staging_.resize(kStagingSamples);
  for (int64_t at = 0; at < spooled_;) {
    const int64_t want = spooled_ - at < kStagingSamples ? spooled_ - at : kStagingSamples;
    const size_t bytes = static_cast<size_t>(want) * sizeof(float);
    size_t got = 0;
    while (got < bytes) {
      // pread takes its own offset, so the descriptor's position, left at the end by the writes,
      // does not matter. Adding got resumes a short read in the middle of a piece.
      const ssize_t n = pread(fd_, reinterpret_cast<char*>(staging_.data()) + got, bytes - got,
                              static_cast<off_t>(at * static_cast<int64_t>(sizeof(float)) + got));
      if (n < 0 && errno == EINTR) continue;
      // Zero means the file ended before spooled_ samples were read; errno says nothing then, so
      // the message has its own words.
      if (n <= 0) {
        return "cannot read back the scratch file beside " + name_ + ": " +
               (n < 0 ? std::strerror(errno) : "it ended early");
      }
      got += static_cast<size_t>(n);
    }
    const std::string problem = sink(staging_.data(), static_cast<int32_t>(want));
    if (!problem.empty()) return problem;
    at += want;
  }
  if (!tail.empty()) return sink(tail.data(), static_cast<int32_t>(tail.size()));
  return "";
}
