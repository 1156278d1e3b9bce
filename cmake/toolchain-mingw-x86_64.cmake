# Cross toolchain for 64-bit Windows hosts that load 64-bit machines: Debian's mingw-w64 x86_64
# compilers.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(VORNELLE_MINGW_PREFIX x86_64-w64-mingw32)
set(VORNELLE_MINGW_PACKAGE g++-mingw-w64-x86-64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
