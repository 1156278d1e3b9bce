# Install rules of the C interface's shared library, split as Debian splits a library: the
# runtime (component libvornelle1: the library under its soname) and what building against it
# needs (component libvornelle-dev: the header, the libvornelle.so link, vornelle.pc and the CMake
# package with the imported target vornelle::vornelle). With VORNELLE_PACKAGE also the symbols
# file of the runtime package. Included by the top-level CMakeLists.txt.
if(WIN32 OR NOT TARGET vornelle_c)
  return()
endif()
include(GNUInstallDirs)

set(VORNELLE_RUNTIME_PACKAGE libvornelle1)
set(VORNELLE_DEV_PACKAGE libvornelle-dev)
set(VORNELLE_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vornelle)
set(VORNELLE_LIBRARY_BUILD_DIR ${PROJECT_BINARY_DIR}/library)

install(TARGETS vornelle_c
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${VORNELLE_RUNTIME_PACKAGE}
                NAMELINK_COMPONENT ${VORNELLE_DEV_PACKAGE}
                PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${PROJECT_SOURCE_DIR}/src/c_api/vornelle.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vornelle COMPONENT ${VORNELLE_DEV_PACKAGE})

configure_file(${PROJECT_SOURCE_DIR}/packaging/vornelle.pc.in ${VORNELLE_LIBRARY_BUILD_DIR}/vornelle.pc
               @ONLY)
install(FILES ${VORNELLE_LIBRARY_BUILD_DIR}/vornelle.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT ${VORNELLE_DEV_PACKAGE})

# The CMake package: the library's file names are known at generation time, the prefix only where
# the package is found.
file(RELATIVE_PATH VORNELLE_CONFIG_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${VORNELLE_CMAKE_PACKAGE_DIR}
     ${CMAKE_INSTALL_PREFIX})
set(VORNELLE_LIBRARY_FILE "$<TARGET_FILE_NAME:vornelle_c>")
set(VORNELLE_LIBRARY_SONAME "$<TARGET_SONAME_FILE_NAME:vornelle_c>")
configure_file(${PROJECT_SOURCE_DIR}/packaging/vornelle-config.cmake.in
               ${VORNELLE_LIBRARY_BUILD_DIR}/vornelle-config.cmake.in @ONLY)
file(GENERATE OUTPUT ${VORNELLE_LIBRARY_BUILD_DIR}/vornelle-config.cmake
     INPUT ${VORNELLE_LIBRARY_BUILD_DIR}/vornelle-config.cmake.in)
include(CMakePackageConfigHelpers)
# A program built against 1.x runs with any later 1.x: the soname moves only on a break.
write_basic_package_version_file(${VORNELLE_LIBRARY_BUILD_DIR}/vornelle-config-version.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${VORNELLE_LIBRARY_BUILD_DIR}/vornelle-config.cmake
              ${VORNELLE_LIBRARY_BUILD_DIR}/vornelle-config-version.cmake
        DESTINATION ${VORNELLE_CMAKE_PACKAGE_DIR} COMPONENT ${VORNELLE_DEV_PACKAGE})

if(VORNELLE_PACKAGE)
  # The runtime package's symbols file, from the library as built.
  add_custom_command(
    OUTPUT ${VORNELLE_LIBRARY_BUILD_DIR}/symbols
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:vornelle_c>
            -DSONAME=$<TARGET_SONAME_FILE_NAME:vornelle_c> -DPACKAGE=${VORNELLE_RUNTIME_PACKAGE}
            -DVERSION=${PROJECT_VERSION} -DDEV_PACKAGE=${VORNELLE_DEV_PACKAGE}
            -DOUTPUT=${VORNELLE_LIBRARY_BUILD_DIR}/symbols
            -P ${PROJECT_SOURCE_DIR}/packaging/write_symbols.cmake
    DEPENDS vornelle_c ${PROJECT_SOURCE_DIR}/packaging/write_symbols.cmake)
  add_custom_target(vornelle_library_symbols ALL DEPENDS ${VORNELLE_LIBRARY_BUILD_DIR}/symbols)
endif()
