# The engine as static libraries, the platform's message box, and the machine library the host
# loads. Each user links what it calls; the engine brings the sound engine's units with it.

# The sound engine's units, free of any host: also linked by tools that draw or analyse the wave.
add_library(vornelle_dsp STATIC
  src/dsp/cpu_features.cpp
  src/dsp/envelope.cpp
  src/dsp/fft.cpp
  src/dsp/render_block.cpp
  src/dsp/voice.cpp
  src/dsp/voice_bank.cpp
  src/dsp/voice_lanes_avx2.cpp
  src/dsp/voice_lanes_sse2.cpp
  src/dsp/wavetable.cpp)
target_include_directories(vornelle_dsp PUBLIC ${PROJECT_SOURCE_DIR}/src)

# The machine and its entry points, without the platform's message box (tests bring their own).
add_library(vornelle_engine STATIC
  src/machine/machine.cpp
  src/machine/parameters.cpp
  src/machine/render.cpp
  src/machine/value_text.cpp
  src/exports/exports.cpp)
target_link_libraries(vornelle_engine PUBLIC vornelle_dsp)
if(MINGW)
  # C99 printf family, so "%1.2f" settles ties the way every other build does.
  target_compile_definitions(vornelle_engine PUBLIC __USE_MINGW_ANSI_STDIO=1)
endif()

# The platform's message box, chosen here once. Only a program or library that is linked last
# names it: the objects go to that one link alone, ahead of the engine's archive, so a test or a
# fuzzer that links its own box instead never meets this one.
if(WIN32)
  add_library(vornelle_message_box OBJECT src/machine/message_box_win32.cpp)
  target_link_libraries(vornelle_message_box PUBLIC user32)
else()
  add_library(vornelle_message_box OBJECT src/machine/message_box_posix.cpp)
endif()
target_include_directories(vornelle_message_box PUBLIC ${PROJECT_SOURCE_DIR}/src)

# The web page's module links the engine into itself; there is no library to load there.
if(EMSCRIPTEN)
  return()
endif()

# The file is named after the machine: "kx vornelle.so" / "kx vornelle.dll". Its entry points
# are built into it, not taken from the engine's archive, so the static linker cannot leave them
# out: the archive's copy serves the programs that link the engine directly.
add_library(vornelle_machine SHARED src/exports/exports.cpp)
target_link_libraries(vornelle_machine PRIVATE vornelle_engine vornelle_message_box)
set_target_properties(vornelle_machine PROPERTIES
  OUTPUT_NAME "kx vornelle"
  PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
if(WIN32)
  # The version resource Windows shows in the file's properties, from the project's version.
  enable_language(RC)
  math(EXPR VORNELLE_DLL_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
  configure_file(${PROJECT_SOURCE_DIR}/src/exports/version.rc.in
    ${PROJECT_BINARY_DIR}/generated/version.rc @ONLY)
  target_sources(vornelle_machine PRIVATE ${PROJECT_BINARY_DIR}/generated/version.rc)
  # Release DLLs ship without debug sections (-s): the file built here is the file shipped.
  # No link time in the header, so the same sources give the same file.
  target_link_options(vornelle_machine PRIVATE -static-libgcc -static-libstdc++ -static
    $<$<CONFIG:Release>:-s> -Wl,--no-insert-timestamp
    ${PROJECT_SOURCE_DIR}/src/exports/exports.def)
else()
  # Only the two entry points leave the library.
  target_link_options(vornelle_machine PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/src/exports/exports.map)
  # Every symbol resolved at link time, except in a sanitized build: clang links its sanitizer
  # runtime into executables only, leaving a shared library's calls into it undefined until load.
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    target_link_options(vornelle_machine PRIVATE -Wl,--no-undefined)
  endif()
  set_property(TARGET vornelle_machine APPEND PROPERTY LINK_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/exports/exports.map)
endif()
