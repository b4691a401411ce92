// Whether the tests run under user-mode emulation (the armhf cross build runs
// them under qemu-arm; its CMake toolchain sets OSTREL_EMULATED to the
// emulator). A test that only makes sense natively, say one that needs
// namespaces or FUSE, starts with
//     SKIP_UNDER_EMULATION("needs user namespaces");
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// The emulator the tests run under, or nullptr when they run natively. Any
// program of ours that a test starts must be run through it: the kernel
// cannot run an ARM program on the build machine by itself.
inline const char *test_emulator()
{
    const char *e = std::getenv("OSTREL_EMULATED");
    return e && *e ? e : nullptr;
}

#define SKIP_UNDER_EMULATION(why)                                                                                     \
    if (const char *emulator_ = test_emulator())                                                                       \
    GTEST_SKIP() << "only runs natively, not under " << emulator_ << ": " << why
