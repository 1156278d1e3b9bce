// CreateMachine on a heap that refuses: null, and no constructor run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "exports/exports.h"

namespace {
bool refuse = false;
int nothrowRequests = 0;
}  // namespace

// This test program's own nothrow allocation, which can be told to fail.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++nothrowRequests;
  if (refuse) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

namespace {

TEST(CreateMachine, ReturnsNullWhenTheHeapRefuses) {
  refuse = true;
  const int before = nothrowRequests;
  MachineBase* m = CreateMachine();
  refuse = false;
  EXPECT_EQ(m, nullptr);
  EXPECT_EQ(nothrowRequests, before + 1) << "one allocation asked for";
}

TEST(CreateMachine, SucceedsOnceTheHeapHasRoomAgain) {
  MachineBase* m = CreateMachine();
  ASSERT_NE(m, nullptr);
  m->Destroy(kDestroyFree);
}

}  // namespace
