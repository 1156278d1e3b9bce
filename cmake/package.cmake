# The Debian packages (CPack, one per install component): kx-vornelle_<version>_<arch>.deb (the
# renderer, the machine library and the LV2 bundle), libvornelle1 and libvornelle-dev (the C
# interface, cmake/library_install.cmake) and python3-vornelle where the tree has the Python
# module; the renderer's man page made from its --help, and the README.txt of the Windows
# archives. Included by cmake/install.cmake.
find_program(VORNELLE_HELP2MAN help2man REQUIRED)
find_program(VORNELLE_GZIP gzip REQUIRED)
set(VORNELLE_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package)
set(VORNELLE_EXAMPLES_DIR ${CMAKE_INSTALL_FULL_DATAROOTDIR}/doc/kx-vornelle/examples)

# The renderer's guide and the MIDI mapping, shipped where the tree has them, compressed as
# Debian's documentation is.
foreach(doc renderer midi)
  set(source ${PROJECT_SOURCE_DIR}/docs/${doc}.md)
  if(NOT EXISTS ${source})
    continue()
  endif()
  add_custom_command(
    OUTPUT ${VORNELLE_PACKAGE_DIR}/${doc}.md.gz
    COMMAND ${VORNELLE_GZIP} -9nc ${source} > ${VORNELLE_PACKAGE_DIR}/${doc}.md.gz
    DEPENDS ${source})
  list(APPEND VORNELLE_PACKAGE_DOCS ${VORNELLE_PACKAGE_DIR}/${doc}.md.gz)
endforeach()
if(VORNELLE_PACKAGE_DOCS)
  add_custom_target(vornelle_package_docs ALL DEPENDS ${VORNELLE_PACKAGE_DOCS})
  install(FILES ${VORNELLE_PACKAGE_DOCS} DESTINATION ${VORNELLE_DOCDIR})
  set(VORNELLE_MAN_DOCS
      "The renderer's guide and the MIDI mapping are in \\fI${CMAKE_INSTALL_FULL_DATAROOTDIR}/doc/kx-vornelle/\\fR.")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/examples/demo.mid DESTINATION ${VORNELLE_DOCDIR}/examples)

# The man page follows the program's own --help, so it cannot fall out of step with the options;
# the MIDI mapping, examples, files, exit status and the LV2 instrument come from the include.
set(VORNELLE_MAN_PAGE ${VORNELLE_PACKAGE_DIR}/vornelle-render.1)
set(VORNELLE_INSTALLED_LIBRARY "${CMAKE_INSTALL_PREFIX}/${VORNELLE_PRIVATE_LIBDIR}/kx vornelle.so")
set(VORNELLE_INSTALLED_LV2_BUNDLE ${CMAKE_INSTALL_PREFIX}/${VORNELLE_LV2_INSTALL_DIR}/kx-vornelle.lv2)
configure_file(${PROJECT_SOURCE_DIR}/packaging/vornelle-render.h2m.in
               ${VORNELLE_PACKAGE_DIR}/vornelle-render.h2m @ONLY)
add_custom_command(
  OUTPUT ${VORNELLE_MAN_PAGE}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VORNELLE_PACKAGE_DIR}
  COMMAND ${VORNELLE_HELP2MAN} --no-info --no-discard-stderr --section=1
          --version-string=${PROJECT_VERSION}
          "--name=render MIDI files through the kx vornelle synthesiser"
          --include=${VORNELLE_PACKAGE_DIR}/vornelle-render.h2m
          --output=${VORNELLE_MAN_PAGE} $<TARGET_FILE:vornelle-render>
  COMMAND ${VORNELLE_GZIP} -9nf ${VORNELLE_MAN_PAGE}
  DEPENDS vornelle-render ${VORNELLE_PACKAGE_DIR}/vornelle-render.h2m
  COMMENT "Writing the man page of vornelle-render")
add_custom_target(vornelle_man_page ALL DEPENDS ${VORNELLE_MAN_PAGE}.gz)
install(FILES ${VORNELLE_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# A text as a field of Debian's machine-readable copyright file: each line indented by one
# space, an empty line written as " .".
function(vornelle_dep5_text out text)
  string(STRIP "${text}" text)
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Debian's machine-readable copyright file: the project's licence, and CLI11's, which the
# renderer compiles in; its text is the notices file's.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE VORNELLE_LICENSE_TEXT)
string(FIND "${VORNELLE_LICENSE_TEXT}" "Permission" VORNELLE_LICENSE_START)
string(SUBSTRING "${VORNELLE_LICENSE_TEXT}" ${VORNELLE_LICENSE_START} -1 VORNELLE_LICENSE_BODY)
vornelle_dep5_text(VORNELLE_LICENSE_BODY "${VORNELLE_LICENSE_BODY}")
file(READ ${PROJECT_SOURCE_DIR}/NOTICES VORNELLE_NOTICES_TEXT)
if(NOT VORNELLE_NOTICES_TEXT MATCHES "\nCLI11\n([^=]*)\n=+\n([^=]*)")
  message(FATAL_ERROR "NOTICES has no CLI11 section")
endif()
set(VORNELLE_CLI11_HEAD "${CMAKE_MATCH_1}")
set(VORNELLE_CLI11_LICENCE "${CMAKE_MATCH_2}")
string(REGEX REPLACE "\nBSD 3-clause licence$" "" VORNELLE_CLI11_COPYRIGHT "${VORNELLE_CLI11_HEAD}")
string(REPLACE "\n" " " VORNELLE_CLI11_COPYRIGHT "${VORNELLE_CLI11_COPYRIGHT}")
string(REGEX REPLACE "^Copyright \\(c\\) " "" VORNELLE_CLI11_COPYRIGHT "${VORNELLE_CLI11_COPYRIGHT}")
vornelle_dep5_text(VORNELLE_BSD3_BODY "${VORNELLE_CLI11_LICENCE}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${VORNELLE_PACKAGE_DIR}/copyright @ONLY)

# A native package's changelog, dated by SOURCE_DATE_EPOCH when it is set.
string(TIMESTAMP VORNELLE_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(VORNELLE_MAINTAINER "the kx vornelle developers <kx-vornelle@users.noreply.example>")
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${VORNELLE_PACKAGE_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${VORNELLE_PACKAGE_DIR}/changelog.gz
  COMMAND ${VORNELLE_GZIP} -9nkf ${VORNELLE_PACKAGE_DIR}/changelog
  DEPENDS ${VORNELLE_PACKAGE_DIR}/changelog)
add_custom_target(vornelle_changelog ALL DEPENDS ${VORNELLE_PACKAGE_DIR}/changelog.gz)

# Each package's install component, and the one its files go to unnamed (the first package's).
set(VORNELLE_PACKAGES kx-vornelle)
set(VORNELLE_PACKAGE_COMPONENTS Unspecified)
if(TARGET vornelle_c)
  list(APPEND VORNELLE_PACKAGES ${VORNELLE_RUNTIME_PACKAGE} ${VORNELLE_DEV_PACKAGE})
  list(APPEND VORNELLE_PACKAGE_COMPONENTS ${VORNELLE_RUNTIME_PACKAGE} ${VORNELLE_DEV_PACKAGE})
endif()
get_cmake_property(VORNELLE_COMPONENTS COMPONENTS)
if(python IN_LIST VORNELLE_COMPONENTS)
  list(APPEND VORNELLE_PACKAGES python3-vornelle)
  list(APPEND VORNELLE_PACKAGE_COMPONENTS python)
endif()
# Every package carries the copyright file and the changelog in its own documentation folder.
foreach(package component IN ZIP_LISTS VORNELLE_PACKAGES VORNELLE_PACKAGE_COMPONENTS)
  install(FILES ${VORNELLE_PACKAGE_DIR}/copyright ${VORNELLE_PACKAGE_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

# README.txt of the Windows archives, its parameter table written from the machine's own.
add_executable(vornelle_windows_readme ${PROJECT_SOURCE_DIR}/packaging/windows_readme.cpp)
target_link_libraries(vornelle_windows_readme PRIVATE vornelle_engine vornelle_version)
foreach(arch x86 x64)
  add_custom_command(
    OUTPUT ${VORNELLE_PACKAGE_DIR}/README-windows-${arch}.txt
    COMMAND vornelle_windows_readme ${arch} ${VORNELLE_PACKAGE_DIR}/README-windows-${arch}.txt
    DEPENDS vornelle_windows_readme)
  list(APPEND VORNELLE_WINDOWS_READMES ${VORNELLE_PACKAGE_DIR}/README-windows-${arch}.txt)
endforeach()
add_custom_target(vornelle_windows_readme_txt ALL DEPENDS ${VORNELLE_WINDOWS_READMES})

# README of the LV2 tarball, which goes to systems other than Debian.
configure_file(${PROJECT_SOURCE_DIR}/packaging/lv2-readme.txt.in ${VORNELLE_PACKAGE_DIR}/README-lv2.txt
               @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kx-vornelle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the kx vornelle developers")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/cpack)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${VORNELLE_PACKAGE_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORNELLE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The runtime library's shlibs file, for the packages built against it.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME kx-vornelle)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "16-voice wavetable synthesiser: MIDI file renderer and LV2 instrument
kx vornelle builds one single-cycle wave from the spectrum of a sawtooth whose
harmonic phases are drawn toward random angles, and plays it on 16 voices.
.
This package holds vornelle-render, which plays standard MIDI files through
the synthesiser into WAV or FLAC files and draws its wave, and the same
synthesiser as an LV2 instrument (urn:kx:vornelle) for Linux hosts.")

if(TARGET vornelle_c)
  string(TOUPPER ${VORNELLE_RUNTIME_PACKAGE} runtime)
  string(TOUPPER ${VORNELLE_DEV_PACKAGE} dev)
  set(CPACK_DEBIAN_${runtime}_PACKAGE_NAME ${VORNELLE_RUNTIME_PACKAGE})
  set(CPACK_DEBIAN_${runtime}_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_${runtime}_PACKAGE_CONTROL_EXTRA ${VORNELLE_LIBRARY_BUILD_DIR}/symbols)
  set(CPACK_DEBIAN_${runtime}_DESCRIPTION "16-voice wavetable synthesiser: shared library of its C interface
kx vornelle builds one single-cycle wave from the spectrum of a sawtooth whose
harmonic phases are drawn toward random angles, and plays it on 16 voices.
.
This package holds libvornelle, the synthesiser behind a plain C interface:
live synths played by MIDI messages or notes, their parameters and presets,
MIDI files rendered exactly as vornelle-render renders them, and the wave a
voice plays.")
  set(CPACK_DEBIAN_${dev}_PACKAGE_NAME ${VORNELLE_DEV_PACKAGE})
  set(CPACK_DEBIAN_${dev}_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_${dev}_PACKAGE_DEPENDS "${VORNELLE_RUNTIME_PACKAGE} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_${dev}_DESCRIPTION "16-voice wavetable synthesiser: development files of its C interface
kx vornelle builds one single-cycle wave from the spectrum of a sawtooth whose
harmonic phases are drawn toward random angles, and plays it on 16 voices.
.
This package holds what a program built against libvornelle needs: the
header vornelle/vornelle.h, the pkg-config file vornelle.pc and the CMake
package for find_package(vornelle), with the target vornelle::vornelle.")
endif()
if(python IN_LIST VORNELLE_COMPONENTS)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-vornelle)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
  # The module loads the library of its own version only.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${VORNELLE_RUNTIME_PACKAGE} (= ${PROJECT_VERSION}), python3:any, python3-numpy")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-distributed)
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "16-voice wavetable synthesiser: Python 3 module
kx vornelle builds one single-cycle wave from the spectrum of a sawtooth whose
harmonic phases are drawn toward random angles, and plays it on 16 voices.
.
This package holds the Python module vornelle, the synthesiser's C interface
for Python 3 with NumPy arrays: live synths, MIDI files rendered exactly as
vornelle-render renders them, and many songs at once on a Dask cluster.")
endif()
include(CPack)
