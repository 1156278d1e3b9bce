# Cross toolchain for the host's platform: 32-bit Windows with Debian's mingw-w64 i686 compilers.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VORNELLE_MINGW_PREFIX i686-w64-mingw32)
set(VORNELLE_MINGW_PACKAGE g++-mingw-w64-i686)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
