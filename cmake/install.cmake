# Install rules on Linux: the renderer, the machine library in a private folder it finds relative
# to itself, the LV2 bundle, and the licence. With VORNELLE_PACKAGE also the renderer's man page
# and the Debian package's files (cmake/package.cmake).
if(WIN32)
  return()
endif()
include(GNUInstallDirs)

# /usr/lib/<multiarch>/kx-vornelle on Debian; LV2 hosts look in /usr/lib/lv2 on every architecture.
set(VORNELLE_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/kx-vornelle)
set(VORNELLE_LV2_INSTALL_DIR lib/lv2)
set(VORNELLE_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kx-vornelle)

if(TARGET vornelle-render)
  file(RELATIVE_PATH VORNELLE_INSTALLED_LIBRARY_DIR ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${VORNELLE_PRIVATE_LIBDIR})
  target_compile_definitions(vornelle_render_core
    PUBLIC VORNELLE_INSTALLED_LIBRARY_DIR="${VORNELLE_INSTALLED_LIBRARY_DIR}")
  install(TARGETS vornelle-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS vornelle_machine LIBRARY DESTINATION ${VORNELLE_PRIVATE_LIBDIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

if(TARGET vornelle_lv2)
  # The Turtle files are written at build time, so the folder is copied; the shared object goes
  # through install(TARGETS) so that an install with --strip strips it.
  install(DIRECTORY ${VORNELLE_LV2_BUNDLE} DESTINATION ${VORNELLE_LV2_INSTALL_DIR}
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
          PATTERN "*.so" EXCLUDE)
  install(TARGETS vornelle_lv2 LIBRARY DESTINATION ${VORNELLE_LV2_INSTALL_DIR}/kx-vornelle.lv2
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # The window's binary, which the bundle's Turtle names beside the plug-in's.
  install(TARGETS vornelle_lv2_ui LIBRARY DESTINATION ${VORNELLE_LV2_INSTALL_DIR}/kx-vornelle.lv2
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

# A stripped install (the packages', the tarball's) also drops the sections that only name the
# compilers, as Debian's own packages do: vornelle_drop_comments(COMPONENT BINARY...), each binary
# a path below the prefix, for the install of that component.
find_program(VORNELLE_OBJCOPY NAMES objcopy ${CMAKE_OBJCOPY})
function(vornelle_drop_comments component)
  if(NOT VORNELLE_OBJCOPY OR NOT ARGN)
    return()
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(binary IN ITEMS \"$<JOIN:${ARGN},\" \">\")
        execute_process(COMMAND \"${VORNELLE_OBJCOPY}\" --remove-section=.comment
                                --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()" COMPONENT ${component})
endfunction()
set(VORNELLE_INSTALLED_BINARIES "")
if(TARGET vornelle-render)
  list(APPEND VORNELLE_INSTALLED_BINARIES
       "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:vornelle-render>"
       "${VORNELLE_PRIVATE_LIBDIR}/$<TARGET_FILE_NAME:vornelle_machine>")
endif()
if(TARGET vornelle_lv2)
  list(APPEND VORNELLE_INSTALLED_BINARIES
       "${VORNELLE_LV2_INSTALL_DIR}/kx-vornelle.lv2/$<TARGET_FILE_NAME:vornelle_lv2>"
       "${VORNELLE_LV2_INSTALL_DIR}/kx-vornelle.lv2/$<TARGET_FILE_NAME:vornelle_lv2_ui>")
endif()
vornelle_drop_comments(Unspecified ${VORNELLE_INSTALLED_BINARIES})
if(TARGET vornelle_c)
  vornelle_drop_comments(${VORNELLE_RUNTIME_PACKAGE}
                         "${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:vornelle_c>")
endif()

option(VORNELLE_PACKAGE "Write the man page and the Debian package's files (needs help2man)" OFF)
if(VORNELLE_PACKAGE)
  include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
else()
  install(FILES LICENSE DESTINATION ${VORNELLE_DOCDIR})
endif()
