# Cross toolchain for the host's platform: 32-bit Windows with Debian's mingw-w64 i686 compilers.
# Either thread flavour works (the machine starts no threads); the plain names are the default.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(VORNELLE_MINGW_PREFIX i686-w64-mingw32)
foreach(flavour "" "-posix" "-win32")
  find_program(VORNELLE_MINGW_GCC ${VORNELLE_MINGW_PREFIX}-gcc${flavour})
  find_program(VORNELLE_MINGW_GXX ${VORNELLE_MINGW_PREFIX}-g++${flavour})
  if(VORNELLE_MINGW_GCC AND VORNELLE_MINGW_GXX)
    break()
  endif()
  unset(VORNELLE_MINGW_GCC CACHE)
  unset(VORNELLE_MINGW_GXX CACHE)
endforeach()
if(NOT VORNELLE_MINGW_GCC OR NOT VORNELLE_MINGW_GXX)
  message(FATAL_ERROR "no ${VORNELLE_MINGW_PREFIX} compiler found (Debian: g++-mingw-w64-i686)")
endif()

set(CMAKE_C_COMPILER ${VORNELLE_MINGW_GCC})
set(CMAKE_CXX_COMPILER ${VORNELLE_MINGW_GXX})
set(CMAKE_RC_COMPILER ${VORNELLE_MINGW_PREFIX}-windres)
find_program(CMAKE_OBJDUMP ${VORNELLE_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${VORNELLE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
