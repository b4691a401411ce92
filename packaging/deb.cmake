# The Debian package of everything installed: cpack -G DEB in the build
# directory, configured with -DCMAKE_INSTALL_PREFIX=/usr (which also puts the
# library in the multiarch directory). Its dependencies come from
# dpkg-shlibdeps.
set(OSTREL_DEB_MAINTAINER "ostrel developers <ostrel@example.org>" CACHE STRING
  "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${OSTREL_DEB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "128 x 128 SH1107 OLED panel library and demos for the Raspberry Pi")
set(CPACK_PACKAGE_DESCRIPTION "A C library that drives a 128 x 128 monochrome OLED module with an
SH1107 controller on I2C (libostrel; headers in /usr/include/ostrel, a CMake
package and ostrel.pc), built for the ${OSTREL_BOARD} board, with the demo
program ostrel-demo, the player ostrel-play, the tools ostrel-frames and
ostrel-pictures, ostrel-show for the shell and the status page ostrel-stats
with its systemd unit (installed, not enabled), and ostrel-doctor, which finds
out why a panel stays dark.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
if(TARGET ostrel_shared)
  # The loader's cache learns of the library through dpkg's ldconfig trigger.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/triggers)
endif()
if(OSTREL_PROGRAMS)
  # The status service's user made at install; systemd told of the unit.
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/postrm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
if(CMAKE_CROSSCOMPILING)
  # CPack asks dpkg for the architecture, which is the build machine's.
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(OSTREL_PYTHON)
  include(python.cmake)
endif()
# The copyright file, the changelog, and the man pages compressed, as Debian
# wants them; a plain `cmake --install` keeps the man pages as they are.
configure_file(deb_staging.cmake.in deb_staging.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_BINARY_DIR}/deb_staging.cmake)
include(CPack)
