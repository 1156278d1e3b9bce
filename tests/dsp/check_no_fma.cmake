# Disassembles LIBRARY with OBJDUMP and fails on any fused multiply-add instruction (FMA3 or
# FMA4), which would round a product and a sum once instead of twice.
if(NOT OBJDUMP OR NOT EXISTS "${LIBRARY}")
  message(FATAL_ERROR "usage: -DLIBRARY=<machine library> -DOBJDUMP=<objdump> -P check_no_fma.cmake")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../support/check_helpers.cmake)
tool_output(listing ${OBJDUMP} -d --no-show-raw-insn "${LIBRARY}")
# The AVX2 kernel (multiply-adds of words in 256-bit registers) must be in the listing, or the
# check proves nothing.
string(REGEX MATCH "vpmaddwd[^\n]*%ymm" avx2 "${listing}")
if(NOT avx2)
  message(FATAL_ERROR "no AVX2 kernel in ${LIBRARY}: the check would prove nothing")
endif()
string(REGEX MATCHALL "[ \t]v?f(n?m(add|sub)|maddsub|msubadd)[0-9a-z]*[ \t][^\n]*" fused "${listing}")
if(fused)
  list(LENGTH fused n)
  list(GET fused 0 first)
  message(FATAL_ERROR "${n} fused multiply-add instruction(s) in ${LIBRARY}, first: ${first}")
endif()
