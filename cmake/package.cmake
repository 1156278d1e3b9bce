# The Debian package kx-vornelle_<version>_<arch>.deb (CPack), the renderer's man page made from
# its --help, and the README.txt of the Windows archives. Included by cmake/install.cmake.
find_program(VORNELLE_HELP2MAN help2man REQUIRED)
find_program(VORNELLE_GZIP gzip REQUIRED)
set(VORNELLE_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package)

# The man page follows the program's own --help, so it cannot fall out of step with the options.
set(VORNELLE_MAN_PAGE ${VORNELLE_PACKAGE_DIR}/vornelle-render.1)
add_custom_command(
  OUTPUT ${VORNELLE_MAN_PAGE}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VORNELLE_PACKAGE_DIR}
  COMMAND ${VORNELLE_HELP2MAN} --no-info --no-discard-stderr --section=1
          --version-string=${PROJECT_VERSION}
          "--name=render MIDI files through the kx vornelle synthesiser"
          --output=${VORNELLE_MAN_PAGE} $<TARGET_FILE:vornelle-render>
  COMMAND ${VORNELLE_GZIP} -9nf ${VORNELLE_MAN_PAGE}
  DEPENDS vornelle-render
  COMMENT "Writing the man page of vornelle-render")
add_custom_target(vornelle_man_page ALL DEPENDS ${VORNELLE_MAN_PAGE}.gz)
install(FILES ${VORNELLE_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian's machine-readable copyright file: the header, then the licence's own text.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE VORNELLE_LICENSE_TEXT)
string(FIND "${VORNELLE_LICENSE_TEXT}" "Permission" VORNELLE_LICENSE_START)
string(SUBSTRING "${VORNELLE_LICENSE_TEXT}" ${VORNELLE_LICENSE_START} -1 VORNELLE_LICENSE_BODY)
string(STRIP "${VORNELLE_LICENSE_BODY}" VORNELLE_LICENSE_BODY)
string(REPLACE "\n\n" "\n.\n" VORNELLE_LICENSE_BODY "${VORNELLE_LICENSE_BODY}")
string(REPLACE "\n" "\n " VORNELLE_LICENSE_BODY " ${VORNELLE_LICENSE_BODY}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${VORNELLE_PACKAGE_DIR}/copyright @ONLY)
install(FILES ${VORNELLE_PACKAGE_DIR}/copyright DESTINATION ${VORNELLE_DOCDIR})

# A native package's changelog, dated by SOURCE_DATE_EPOCH when it is set.
string(TIMESTAMP VORNELLE_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(VORNELLE_MAINTAINER "the kx vornelle developers <kx-vornelle@users.noreply.example>")
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${VORNELLE_PACKAGE_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${VORNELLE_PACKAGE_DIR}/changelog.gz
  COMMAND ${VORNELLE_GZIP} -9nkf ${VORNELLE_PACKAGE_DIR}/changelog
  DEPENDS ${VORNELLE_PACKAGE_DIR}/changelog)
add_custom_target(vornelle_changelog ALL DEPENDS ${VORNELLE_PACKAGE_DIR}/changelog.gz)
install(FILES ${VORNELLE_PACKAGE_DIR}/changelog.gz DESTINATION ${VORNELLE_DOCDIR})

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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kx-vornelle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the kx vornelle developers")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/cpack)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORNELLE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "16-voice wavetable synthesiser: MIDI file renderer and LV2 instrument
kx vornelle builds one single-cycle wave from the spectrum of a sawtooth whose
harmonic phases are drawn toward random angles, and plays it on 16 voices.
.
This package holds vornelle-render, which plays standard MIDI files through
the synthesiser into WAV or FLAC files and draws its wave, and the same
synthesiser as an LV2 instrument (urn:kx:vornelle) for Linux hosts.")
include(CPack)
