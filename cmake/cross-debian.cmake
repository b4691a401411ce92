# What both cross builds for a Raspberry Pi share (toolchain-armhf.cmake,
# toolchain-arm64.cmake set the machine first): Debian's cross compilers
# (crossbuild-essential-<arch>) and Debian's own packages of the dependencies
# for that architecture, installed through multiarch (libpng-dev:<arch> and
# the rest). The test programs run under qemu-user (package qemu-user), so
# ctest works as it does natively.
#   _triplet  the GNU triplet, arm-linux-gnueabihf or aarch64-linux-gnu
#   _qemu     the emulator, qemu-arm or qemu-aarch64
#   _cpu      the CPU it emulates: the oldest Pi that runs the code
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${_triplet})

# Multiarch puts the libraries in /usr/lib/<triplet> and shares the headers of
# /usr/include; the cross C library lives in /usr/<triplet>. Libraries,
# headers and packages are looked up there only, so that a host (x86-64)
# library can never be picked up; programs run on the host.
set(CMAKE_FIND_ROOT_PATH /usr/${_triplet} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads that architecture's .pc files only (Debian has no cross
# pkg-config wrapper without that architecture's build of pkg-config itself).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${_triplet}/pkgconfig:/usr/share/pkgconfig)

# ctest, and the test discovery at build time, run the ARM programs under
# user-mode emulation. The emulator is given no -L prefix on purpose: the
# dynamic loader is then the one of libc6:<arch>, the same build as the
# libc.so.6 that the multiarch libraries come with. The loader of the cross
# toolchain (/usr/<triplet>/lib) is an older build, and mixed with that libc a
# child crashes in fork().
# OSTREL_EMULATED tells the tests they are emulated and names the emulator,
# which a test puts in front of any ARM program it starts itself (the kernel
# cannot run one directly), see tests/support/emulation.h.
find_program(OSTREL_QEMU ${_qemu})
if(OSTREL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env OSTREL_EMULATED=${OSTREL_QEMU} QEMU_CPU=${_cpu} ${OSTREL_QEMU})
else()
  message(WARNING "${_qemu} not found (apt-get install qemu-user): the ${_triplet} tests cannot run here")
endif()
