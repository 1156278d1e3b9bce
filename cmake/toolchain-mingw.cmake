# Shared part of the mingw-w64 cross toolchains: finds the compilers for VORNELLE_MINGW_PREFIX,
# which the including toolchain file sets with CMAKE_SYSTEM_PROCESSOR.
# Either thread flavour works (the machine starts no threads); the plain names are the default.
set(CMAKE_SYSTEM_NAME Windows)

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
  message(FATAL_ERROR
    "no ${VORNELLE_MINGW_PREFIX} compiler found (Debian: ${VORNELLE_MINGW_PACKAGE})")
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
