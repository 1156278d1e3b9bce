// One render's samples kept for the pass that writes them, so the song is synthesised once:
// in memory up to a fixed budget, and past it in a scratch file beside the output, removed from
// its folder as soon as it is made so that no exit, not even a crash, leaves it behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Bytes of samples a render keeps in memory: 32 MiB, 3 min 10 s of mono float at 44100 Hz. Each
// song being rendered holds at most this much; a longer song goes on in the scratch file.
constexpr int64_t kSampleMemoryBudget = int64_t{32} << 20;

class SampleStore {
 public:
  SampleStore() = default;
  SampleStore(const SampleStore&) = delete;
  SampleStore& operator=(const SampleStore&) = delete;
  ~SampleStore();

  // `folder` ("" or ending in a slash) takes the scratch file, `name` is the output that
  // messages name; `expectedFrames` (0 if unknown) sizes the memory held at first.
  void Init(const std::string& folder, const std::string& name, int64_t budgetBytes,
            int64_t expectedFrames);
  // Keeps `count` samples after the ones before. Returns "" or a problem.
  std::string Append(const float* samples, int32_t count);
  // Every sample kept, in order, handed to `sink` in pieces; stops at the first problem. Once
  // only: the samples are not kept for a second replay.
  std::string Replay(const std::function<std::string(const float*, int32_t)>& sink);

  int64_t Count() const { return count_; }
  bool Spooled() const { return fd_ >= 0; }

 private:
  std::string folder_;
  std::string name_;
  int64_t capacity_ = 0;  // samples the memory holds: the budget, or fewer for a short song
  // The samples in memory: mapped at Init for the most the render can keep there, in large
  // pages where the system gives them (a page fault per 2 MiB rather than per 4 KiB).
  float* memory_ = nullptr;
  size_t mapped_ = 0;           // bytes
  int64_t held_ = 0;            // samples in memory
  std::vector<float> staging_;  // samples on their way to or from the scratch file
  int64_t count_ = 0;
  int64_t spooled_ = 0;  // samples in the scratch file
  int fd_ = -1;

  void Unmap();
  std::string OpenScratch();
  std::string FlushStaging();
};
