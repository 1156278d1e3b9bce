/* The registers a 64-bit Windows callee must keep (RBX, RBP, RDI, RSI, R12 to R15, XMM6 to
   XMM15, and RSP), checked around every slot call the 64-bit host makes. */
#ifndef VORNELLE_KEPT_REGISTERS_H
#define VORNELLE_KEPT_REGISTERS_H

#include <stdint.h>

/* Register values in the order CallKeepingRegisters stores them. */
struct KeptRegisters {
  uint64_t words[8];       /* RBX, RBP, RDI, RSI, R12, R13, R14, R15 */
  uint8_t vectors[10][16]; /* XMM6 to XMM15 */
  uint64_t spAfter, spBefore;
};

enum { kKeptRegisterCount = 19 }; /* 8 words, 10 vectors, RSP */

/* Arms the next call through the returned pointer, which the caller makes through `target`'s own
   function type: the call reaches `target` with its arguments unchanged and a known value in
   every register it must keep. */
void* KeepRegistersAround(void* target);

/* After that call: bit k set where register k (in KeptRegisters order, RSP last) was not kept. */
uint32_t LostRegisters(void);

/* The register of bit k, for messages. */
const char* KeptRegisterName(int k);

/* A function that keeps neither RSI nor XMM9, for the check to catch. */
void LosesRsiAndXmm9(void);

#endif
