// The simulated board powered on afresh in virtual time with the bus at hz,
// the device layer and the panel started; their start-up lines are kept out
// of the bench's report. False when the board did not start.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "DEV_Config.h"
#include "OLED_Ostrel.h"
#include "board.h"

inline bool start_simulated_panel(uint32_t hz)
{
    sim::Settings s;
    s.clock = sim::Settings::Clock::Virtual;
    s.view = sim::Settings::View::None;
    s.i2c_hz = hz;
    DEV_ModuleExit();
    sim::Board::instance().configure(s);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    const bool started = DEV_ModuleInit() == 0;
    if (started)
        OLED_Ostrel_Init();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null);
    return started;
}
