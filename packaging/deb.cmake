# The Debian packages of everything installed, in Debian's layout for a
# library: cpack -G DEB in the build directory, configured with
# -DCMAKE_INSTALL_PREFIX=/usr (which also puts the library in the multiarch
# directory), makes
#   libostrel0     the shared library (none for a board whose own library
#                  cannot go into one: then libostrel-dev has libostrel.a only)
#   libostrel-dev  headers, static library, CMake package and ostrel.pc
#   ostrel-tools   the programs, their man pages, the demo's pictures and
#                  the status page's service and system user
#   python3-ostrel the Python module (with -DOSTREL_PYTHON=ON, packaging/python.cmake)
# Their dependencies on other packages come from dpkg-shlibdeps. lintian has
# no warning for them but those packaging/lintian-overrides/ explains (its
# informational tags, such as hardening-no-bindnow, come from the build flags
# CMake gives a Release build).
set(OSTREL_DEB_MAINTAINER "ostrel developers <ostrel@example.org>" CACHE STRING
  "Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${OSTREL_DEB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# The last lines of every description (no line of them longer than 79).
set(_about "ostrel drives a 128 x 128 monochrome OLED module with an SH1107
controller from a Raspberry Pi, over I2C or SPI. This build is for the
${OSTREL_BOARD} board.")

set(CPACK_COMPONENTS_ALL libostrel-dev ostrel-tools)
if(TARGET ostrel_shared)
  list(PREPEND CPACK_COMPONENTS_ALL libostrel0)
  set(CPACK_DEBIAN_LIBOSTREL0_PACKAGE_NAME libostrel0)
  set(CPACK_DEBIAN_LIBOSTREL0_PACKAGE_SECTION libs)
  set(CPACK_COMPONENT_LIBOSTREL0_DESCRIPTION "SH1107 OLED panel library for the Raspberry Pi
The shared library of ostrel: device layer, panel driver, drawing, BMP
reading and fonts.
${_about}")
  # The shlibs file for packages built against it. The loader's cache learns
  # of the library through dpkg's ldconfig trigger; the postinst and postrm
  # given here take the place of CPack's, which would call ldconfig again.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_DEBIAN_LIBOSTREL0_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/triggers
    ${CMAKE_CURRENT_SOURCE_DIR}/libostrel0/postinst ${CMAKE_CURRENT_SOURCE_DIR}/libostrel0/postrm)
  set(CPACK_COMPONENT_LIBOSTREL-DEV_DEPENDS libostrel0)
endif()

set(CPACK_DEBIAN_LIBOSTREL-DEV_PACKAGE_NAME libostrel-dev)
set(CPACK_DEBIAN_LIBOSTREL-DEV_PACKAGE_SECTION libdevel)
# A static link (libostrel.a, pkg-config --static) also needs the libraries
# of the boards built in and of the fonts, those ostrel.pc lists.
list(JOIN OSTREL_DEV_DEPENDS ", " CPACK_DEBIAN_LIBOSTREL-DEV_PACKAGE_DEPENDS)
set(CPACK_COMPONENT_LIBOSTREL-DEV_DESCRIPTION "SH1107 OLED panel library for the Raspberry Pi (development)
The C headers of ostrel (in /usr/include/ostrel), its static library, its
CMake package (find_package(ostrel)) and ostrel.pc for pkg-config.
${_about}")

set(CPACK_DEBIAN_OSTREL-TOOLS_PACKAGE_NAME ostrel-tools)
set(CPACK_DEBIAN_OSTREL-TOOLS_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_OSTREL-TOOLS_PACKAGE_SUGGESTS ffmpeg)
set(CPACK_COMPONENT_OSTREL-TOOLS_DESCRIPTION "SH1107 OLED panel demos and tools for the Raspberry Pi
The demo program ostrel-demo and its pictures, the video and frame player
ostrel-play, the tools ostrel-frames (the frames of an animation, or of a
video through ffmpeg) and ostrel-pictures, ostrel-show for the shell, and
the status page ostrel-stats with its systemd unit (installed, not enabled)
and the system user it runs as, and ostrel-doctor, which finds out why a
panel stays dark.
${_about}")
# The status service's user made at install; systemd told of the unit.
set(CPACK_DEBIAN_OSTREL-TOOLS_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/postinst
  ${CMAKE_CURRENT_SOURCE_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

if(CMAKE_CROSSCOMPILING)
  # CPack asks dpkg for the architecture, which is the build machine's.
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(OSTREL_PYTHON)
  include(python.cmake)
endif()
# Each package's copyright file and changelog, and the man pages compressed,
# as Debian wants them; a plain `cmake --install` keeps the man pages as they
# are.
configure_file(deb_staging.cmake.in deb_staging.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_BINARY_DIR}/deb_staging.cmake)
include(CPack)
