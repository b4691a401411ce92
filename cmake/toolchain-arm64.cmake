# Cross build for 64-bit ARM Linux (arm64, as on a Raspberry Pi 3, 4, 5 or
# Zero 2 with 64-bit Raspberry Pi OS) on a Debian PC:
#   cmake -S . -B build/arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
# The CPU emulated is a Cortex-A53 (Raspberry Pi 3 and Zero 2), the oldest Pi
# that runs 64-bit code.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(_triplet aarch64-linux-gnu)
set(_qemu qemu-aarch64)
set(_cpu cortex-a53)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
