// What the processor offers the render paths, asked of the CPU (and its operating system) once.
// The fast render paths use it to choose between their SSE2 and AVX2 kernels at run time.
#pragma once

// True when the CPU executes AVX2 and the operating system saves its registers.
bool CpuHasAvx2();
