# Cross build for 32-bit ARM Linux (armhf, as on a Raspberry Pi with 32-bit
# Raspberry Pi OS) on a Debian PC, with Debian's cross compilers
# (crossbuild-essential-armhf) and Debian's own armhf packages of the
# dependencies installed through multiarch (libpng-dev:armhf and the rest).
#   cmake -S . -B build/armhf -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
# The test programs run under qemu-user (package qemu-user), so ctest works
# as it does natively.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(_triplet arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${_triplet})
# GCC notes that passing some structures changed in GCC 7.1; everything here is
# built by one compiler, so the note says nothing.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

# Multiarch puts the armhf libraries in /usr/lib/arm-linux-gnueabihf and shares
# the headers of /usr/include; the cross C library lives in /usr/arm-linux-gnueabihf.
# Libraries, headers and packages are looked up there only, so that a host
# (x86-64) library can never be picked up; programs run on the host.
set(CMAKE_FIND_ROOT_PATH /usr/${_triplet} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the armhf .pc files only (Debian has no armhf pkg-config
# wrapper without the armhf build of pkg-config itself).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${_triplet}/pkgconfig:/usr/share/pkgconfig)

# ctest, and the test discovery at build time, run the ARM programs under
# user-mode emulation. qemu-arm is given no -L prefix on purpose: the ARM
# dynamic loader is then /lib/ld-linux-armhf.so.3 of libc6:armhf, the same
# build as the libc.so.6 that the armhf libraries come with. The loader of the
# cross toolchain (/usr/arm-linux-gnueabihf/lib) is an older build, and mixed
# with that libc a child crashes in fork().
# The CPU is a Cortex-A7 (Raspberry Pi 2), the oldest Pi that runs Debian's
# armhf (ARMv7) code; a Pi Zero or Pi 1 (ARMv6) cannot.
# OSTREL_EMULATED tells the tests they are emulated and names the emulator,
# which a test puts in front of any ARM program it starts itself (the kernel
# cannot run one directly), see tests/support/emulation.h.
find_program(OSTREL_QEMU_ARM qemu-arm)
if(OSTREL_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env OSTREL_EMULATED=${OSTREL_QEMU_ARM} QEMU_CPU=cortex-a7 ${OSTREL_QEMU_ARM})
else()
  message(WARNING "qemu-arm not found (apt-get install qemu-user): the armhf tests cannot run here")
endif()
