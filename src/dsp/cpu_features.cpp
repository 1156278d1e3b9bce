// What the processor offers the render paths, asked of the CPU (and its operating system) once.
#include "dsp/cpu_features.h"

#if defined(__i386__) || defined(__x86_64__)

namespace {

bool AskCpuForAvx2() {
  // The library may be asked before its own constructors have run (a host calling in from
  // another module's start-up), so the feature record is filled here rather than assumed.
  __builtin_cpu_init();
  // libgcc's check includes the XGETBV test that the OS saves the YMM registers.
  return __builtin_cpu_supports("avx2") != 0;
}

}  // namespace

bool CpuHasAvx2() {
  static const bool hasAvx2 = AskCpuForAvx2();
  return hasAvx2;
}

#else

bool CpuHasAvx2() { return false; }

#endif
