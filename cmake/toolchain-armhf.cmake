# Cross build for 32-bit ARM Linux (armhf, as on a Raspberry Pi with 32-bit
# Raspberry Pi OS) on a Debian PC:
#   cmake -S . -B build/armhf -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
# The CPU emulated is a Cortex-A7 (Raspberry Pi 2), the oldest Pi that runs
# Debian's armhf (ARMv7) code; a Pi Zero or Pi 1 (ARMv6) cannot.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(_triplet arm-linux-gnueabihf)
set(_qemu qemu-arm)
set(_cpu cortex-a7)
# GCC notes that passing some structures changed in GCC 7.1; everything here is
# built by one compiler, so the note says nothing.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
