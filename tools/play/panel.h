// The panel (a handle of the panel API) and the board's clock behind the
// player's Screen.
#pragma once

#include <cstdint>
#include <string>

#include "options.h"
#include "ostrel/panel.h"
#include "player.h"

namespace play {

// The panel's settings: the configuration file (--config FILE, else the
// first there is of the usual places), then the options given, which win.
// "" or the one line that says what is wrong with the file.
std::string read_config(const Options &o, ostrel_panel_config &config);

// Opens the panel with those settings; contrast and inversion given as
// options go as commands of their own. Nothing is printed. Returns "" or what
// could not start.
std::string start_panel(const Options &o, const ostrel_panel_config &config);

// Releases the hardware; the last picture stays lit.
void stop_panel();

// The clock of the bus the panel is on, once started: on I2C as asked for, on
// SPI as the board runs it.
uint32_t bus_clock(const ostrel_panel_config &config);

// Asks the board's waits to return early: safe in a signal handler.
void request_stop();
bool stop_requested();

class PanelScreen : public Screen {
public:
    explicit PanelScreen(Mode mode) : mode_(mode) {}
    uint64_t now_us() override;
    void wait_until(uint64_t t_us) override;
    void show(const video::Frame &frame) override;
    bool stop_requested() override;
    uint64_t bit_times() override;

private:
    Mode mode_;
    bool error_said_ = false;
};

} // namespace play
