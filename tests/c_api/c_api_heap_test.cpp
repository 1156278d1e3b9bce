// The C interface on a heap that refuses: each call that needs memory returns its refusal with
// "out of memory", whichever of its allocations fails, and leaks nothing (the sanitizer build
// checks) — no exception crosses into a C caller.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "c_api/vornelle.h"

namespace {
// Allocations still granted before the heap refuses; negative: no limit.
int64_t grantsLeft = -1;

bool Grant() {
  if (grantsLeft < 0) return true;
  if (grantsLeft == 0) return false;
  --grantsLeft;
  return true;
}
}  // namespace

void* operator new(std::size_t size) {
  void* p = Grant() ? std::malloc(size == 0 ? 1 : size) : nullptr;
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Grant() ? std::malloc(size == 0 ? 1 : size) : nullptr;
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// One note, as in the interface's own tests.
const uint8_t kOneNote[] = {'M', 'T', 'h', 'd',  0,   0,   0, 6,    0,    0,  0, 1,
                            0,   96,  'M', 'T',  'r', 'k', 0, 0,    0,    12, 0, 0x90,
                            57,  100, 96,  0x80, 57,  0,   0, 0xFF, 0x2F, 0};
const uint8_t kDefaults[6] = {0, 128, 129, 32, 32, 32};

int32_t Drop(void*, const float*, int32_t) { return 0; }

struct Call {
  const char* name;
  std::function<bool()> run;  // true when the call succeeded (and freed what it made)
};

// The call with 0, 1, 2, ... allocations granted until it succeeds: every refusal before that
// must be an orderly one. Returns the allocations the call needed.
int64_t RefuseEachAllocationIn(const Call& call) {
  for (int64_t grants = 0;; ++grants) {
    if (grants == 100000) {
      ADD_FAILURE() << call.name << ": never succeeds";
      return grants;
    }
    grantsLeft = grants;
    const bool done = call.run();
    grantsLeft = -1;
    if (done) return grants;
    EXPECT_NE(std::string(vornelle_problem()).find("out of memory"), std::string::npos)
        << call.name << " with " << grants << " allocations: " << vornelle_problem();
  }
}

TEST(CInterfaceOnARefusingHeap, RefusesInOrderWhicheverAllocationFails) {
  VornelleSong* song = vornelle_song_load(kOneNote, sizeof kOneNote, 0xFFFF);
  ASSERT_NE(song, nullptr) << vornelle_problem();
  const Call calls[] = {
      {"vornelle_create",
       [] {
         VornelleSynth* synth = vornelle_create(44100);
         vornelle_destroy(synth);
         return synth != nullptr;
       }},
      {"vornelle_period_create",
       [] {
         VornellePeriod* period = vornelle_period_create();
         vornelle_period_destroy(period);
         return period != nullptr;
       }},
      {"vornelle_song_load",
       [] {
         VornelleSong* loaded = vornelle_song_load(kOneNote, sizeof kOneNote, 0xFFFF);
         vornelle_song_free(loaded);
         return loaded != nullptr;
       }},
      {"vornelle_player_open and its reads",
       [] {
         int32_t error = 99;
         VornellePlayer* player = vornelle_player_open(kOneNote, sizeof kOneNote, nullptr, &error);
         EXPECT_EQ(error, player != nullptr ? VORNELLE_OK : VORNELLE_ERROR_MEMORY);
         float out[4096];
         while (player != nullptr && vornelle_player_read(player, out, 4096) > 0) {
         }
         vornelle_player_close(player);
         return player != nullptr;
       }},
      {"vornelle_song_open",
       [] {
         int32_t error = 99;
         VornelleSong* loaded = vornelle_song_open(kOneNote, sizeof kOneNote, 0xFFFF, &error);
         EXPECT_EQ(error, loaded != nullptr ? VORNELLE_OK : VORNELLE_ERROR_MEMORY);
         vornelle_song_free(loaded);
         return loaded != nullptr;
       }},
      {"vornelle_synth_open",
       [] {
         int32_t error = 99;
         VornelleSynth* synth = vornelle_synth_open(44100, &error);
         EXPECT_EQ(error, synth != nullptr ? VORNELLE_OK : VORNELLE_ERROR_MEMORY);
         vornelle_destroy(synth);
         return synth != nullptr;
       }},
      {"vornelle_song_render",
       [song] {
         const int32_t result =
             vornelle_song_render(song, 44100, 125, 4, 1, kDefaults, Drop, nullptr);
         EXPECT_TRUE(result == VORNELLE_OK || result == VORNELLE_ERROR_MEMORY) << result;
         return result == VORNELLE_OK;
       }},
  };
  for (const Call& call : calls) {
    EXPECT_GT(RefuseEachAllocationIn(call), 0) << call.name << " needs the heap";
  }
  vornelle_song_free(song);
}

}  // namespace
