// The panel and the board's clock behind the player's Screen.
#pragma once

#include <cstdint>
#include <string>

#include "options.h"
#include "player.h"

namespace play {

// Starts the board and the panel as the options ask: bus clock, contrast,
// inversion. The device layer's start-up lines are kept off standard output
// (it carries nothing but the summary). Returns "" or what could not start.
std::string start_panel(const Options &o);

// Releases the hardware.
void stop_panel();

// The clock of the bus the panel is on, once started, as the board runs it
// (on I2C as asked for where the board cannot tell).
uint32_t bus_clock(const Options &o);

class PanelScreen : public Screen {
public:
    explicit PanelScreen(Mode mode) : mode_(mode) {}
    uint64_t now_us() override;
    void wait_until(uint64_t t_us) override;
    bool show(const video::Frame &frame) override;
    bool stop_requested() override;
    uint64_t bit_times() override;

private:
    Mode mode_;
    video::Frame image_{};
};

} // namespace play
