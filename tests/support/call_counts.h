// Board calls of the byte-at-a-time driver's exact traffic, in one place.
// Only tests that must land a signal inside a given call, or that check that
// traffic itself, count calls; all others count pictures or time
// (OSTREL_SIM_SIGINT_AT=picture:N or ms:T), which no change of transport moves.
#pragma once

#include <cstdint>

namespace calls {

constexpr uint64_t kDeviceStart = 8; // DEV_ModuleInit
constexpr uint64_t kPanelInit = 33;  // OLED_Ostrel_Init: the reset (6), 26 commands, the 200 ms wait
constexpr uint64_t kFrame = 2305;    // OLED_Ostrel_Display or _Clear
constexpr uint64_t kDeviceExit = 3;  // DEV_ModuleExit
// The trace lines of DEV_ModuleExit after DEV_ModuleInit: its calls, and GPIO
// 8 (the module's CS, an output on I2C) given back to SPI0 as it was found.
constexpr uint64_t kDeviceExitLines = kDeviceExit + 1;

// What both demos do before their first page: the above and two 500 ms waits.
constexpr uint64_t kDemoStart = kDeviceStart + kPanelInit + 2;
// A page or frame of the demos: its transfer and its wait.
constexpr uint64_t kDemoFrame = kFrame + 1;

} // namespace calls
