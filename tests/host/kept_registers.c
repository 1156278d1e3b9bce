/* The registers a 64-bit Windows callee must keep: checked around slot calls from the x64 host.
   CallKeepingRegisters stands in for a slot's function: it forwards the four argument registers
   and two stack arguments unchanged to the armed target, with a known value in every register
   the callee must preserve, and records what the target left in them. */
#include "kept_registers.h"

#include <string.h>

/* Known values, loaded into the kept registers before each call; the vectors are filled in on
   first use. Named without `static`: the assembly below refers to them by name. */
struct KeptRegisters keptRegisterCanaries = {
    {0x0123456789ABCDEFu, 0x1133557799BBDDFFu, 0x2244668800AACCEEu, 0x3141592653589793u,
     0x2718281828459045u, 0x1414213562373095u, 0x1732050807568877u, 0x5772156649015328u},
    {{0}},
    0,
    0,
};
struct KeptRegisters keptRegistersAfter;
void* keptRegisterTarget;

void CallKeepingRegisters(void);

void* KeepRegistersAround(void* target) {
  int v, b;
  if (keptRegisterCanaries.vectors[0][0] == 0) {
    for (v = 0; v < 10; ++v) {
      for (b = 0; b < 16; ++b) keptRegisterCanaries.vectors[v][b] = (uint8_t)(0x61 + 16 * v + b);
    }
  }
  memset(&keptRegistersAfter, 0, sizeof keptRegistersAfter);
  keptRegisterTarget = target;
  return (void*)CallKeepingRegisters;
}

uint32_t LostRegisters(void) {
  const struct KeptRegisters* a = &keptRegistersAfter;
  const struct KeptRegisters* c = &keptRegisterCanaries;
  uint32_t lost = 0;
  int k;
  for (k = 0; k < 8; ++k) lost |= (uint32_t)(a->words[k] != c->words[k]) << k;
  for (k = 0; k < 10; ++k) {
    lost |= (uint32_t)(memcmp(a->vectors[k], c->vectors[k], 16) != 0) << (8 + k);
  }
  lost |= (uint32_t)(a->spAfter != a->spBefore) << 18;
  return lost;
}

const char* KeptRegisterName(int k) {
  static const char* const kNames[kKeptRegisterCount] = {
      "rbx",  "rbp",  "rdi",   "rsi",   "r12",   "r13",   "r14",   "r15",   "xmm6", "xmm7",
      "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "rsp"};
  return k >= 0 && k < kKeptRegisterCount ? kNames[k] : "?";
}

__asm__(
    ".text\n"
    ".globl LosesRsiAndXmm9\n"
    "LosesRsiAndXmm9:\n"
    "  xorl %esi, %esi\n"
    "  pxor %xmm9, %xmm9\n"
    "  retq\n");

/* Frame: 8 pushes, then 216 bytes (32 shadow, two outgoing stack arguments, ten XMM saves),
   which leaves RSP 16-byte aligned at the call. The caller's fifth and sixth arguments sit
   40 and 48 bytes above the return address, 280 bytes further up once the frame is built. */
__asm__(
    ".text\n"
    ".globl CallKeepingRegisters\n"
    ".def CallKeepingRegisters; .scl 2; .type 32; .endef\n"
    ".seh_proc CallKeepingRegisters\n"
    "CallKeepingRegisters:\n"
    "  pushq %rbx\n  .seh_pushreg %rbx\n"
    "  pushq %rbp\n  .seh_pushreg %rbp\n"
    "  pushq %rdi\n  .seh_pushreg %rdi\n"
    "  pushq %rsi\n  .seh_pushreg %rsi\n"
    "  pushq %r12\n  .seh_pushreg %r12\n"
    "  pushq %r13\n  .seh_pushreg %r13\n"
    "  pushq %r14\n  .seh_pushreg %r14\n"
    "  pushq %r15\n  .seh_pushreg %r15\n"
    "  subq $216, %rsp\n  .seh_stackalloc 216\n"
    "  movdqu %xmm6, 48(%rsp)\n  .seh_savexmm %xmm6, 48\n"
    "  movdqu %xmm7, 64(%rsp)\n  .seh_savexmm %xmm7, 64\n"
    "  movdqu %xmm8, 80(%rsp)\n  .seh_savexmm %xmm8, 80\n"
    "  movdqu %xmm9, 96(%rsp)\n  .seh_savexmm %xmm9, 96\n"
    "  movdqu %xmm10, 112(%rsp)\n  .seh_savexmm %xmm10, 112\n"
    "  movdqu %xmm11, 128(%rsp)\n  .seh_savexmm %xmm11, 128\n"
    "  movdqu %xmm12, 144(%rsp)\n  .seh_savexmm %xmm12, 144\n"
    "  movdqu %xmm13, 160(%rsp)\n  .seh_savexmm %xmm13, 160\n"
    "  movdqu %xmm14, 176(%rsp)\n  .seh_savexmm %xmm14, 176\n"
    "  movdqu %xmm15, 192(%rsp)\n  .seh_savexmm %xmm15, 192\n"
    "  .seh_endprologue\n"
    "  movq 320(%rsp), %rax\n  movq %rax, 32(%rsp)\n"
    "  movq 328(%rsp), %rax\n  movq %rax, 40(%rsp)\n"
    "  leaq keptRegisterCanaries(%rip), %rax\n"
    "  movq 0(%rax), %rbx\n  movq 8(%rax), %rbp\n  movq 16(%rax), %rdi\n  movq 24(%rax), %rsi\n"
    "  movq 32(%rax), %r12\n  movq 40(%rax), %r13\n  movq 48(%rax), %r14\n  movq 56(%rax), %r15\n"
    "  movdqu 64(%rax), %xmm6\n  movdqu 80(%rax), %xmm7\n  movdqu 96(%rax), %xmm8\n"
    "  movdqu 112(%rax), %xmm9\n  movdqu 128(%rax), %xmm10\n  movdqu 144(%rax), %xmm11\n"
    "  movdqu 160(%rax), %xmm12\n  movdqu 176(%rax), %xmm13\n  movdqu 192(%rax), %xmm14\n"
    "  movdqu 208(%rax), %xmm15\n"
    "  leaq keptRegistersAfter(%rip), %r10\n"
    "  movq %rsp, 232(%r10)\n"
    "  callq *keptRegisterTarget(%rip)\n"
    "  leaq keptRegistersAfter(%rip), %r10\n"
    "  movq %rsp, 224(%r10)\n"
    "  movq %rbx, 0(%r10)\n  movq %rbp, 8(%r10)\n  movq %rdi, 16(%r10)\n  movq %rsi, 24(%r10)\n"
    "  movq %r12, 32(%r10)\n  movq %r13, 40(%r10)\n  movq %r14, 48(%r10)\n  movq %r15, 56(%r10)\n"
    "  movdqu %xmm6, 64(%r10)\n  movdqu %xmm7, 80(%r10)\n  movdqu %xmm8, 96(%r10)\n"
    "  movdqu %xmm9, 112(%r10)\n  movdqu %xmm10, 128(%r10)\n  movdqu %xmm11, 144(%r10)\n"
    "  movdqu %xmm12, 160(%r10)\n  movdqu %xmm13, 176(%r10)\n  movdqu %xmm14, 192(%r10)\n"
    "  movdqu %xmm15, 208(%r10)\n"
    "  movdqu 48(%rsp), %xmm6\n  movdqu 64(%rsp), %xmm7\n  movdqu 80(%rsp), %xmm8\n"
    "  movdqu 96(%rsp), %xmm9\n  movdqu 112(%rsp), %xmm10\n  movdqu 128(%rsp), %xmm11\n"
    "  movdqu 144(%rsp), %xmm12\n  movdqu 160(%rsp), %xmm13\n  movdqu 176(%rsp), %xmm14\n"
    "  movdqu 192(%rsp), %xmm15\n"
    "  addq $216, %rsp\n"
    "  popq %r15\n  popq %r14\n  popq %r13\n  popq %r12\n"
    "  popq %rsi\n  popq %rdi\n  popq %rbp\n  popq %rbx\n"
    "  retq\n"
    ".seh_endproc\n");
