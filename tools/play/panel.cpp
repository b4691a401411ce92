#include "panel.h"

#include <cstdio>

namespace play {

namespace {

// The one panel of the player.
ostrel_panel *panel = nullptr;

} // namespace

std::string read_config(const Options &o, ostrel_panel_config &c)
{
    ostrel_panel_config_defaults(&c);
    char path[4096], err[1024];
    const char *file = o.config.empty() ? nullptr : o.config.c_str();
    if (file == nullptr && ostrel_panel_config_find(path, sizeof path))
        file = path;
    if (file && ostrel_panel_config_load(&c, file, err, sizeof err) != 0)
        return err;
    if (o.bus_given)
        c.bus = o.bus == Bus::spi ? OSTREL_PANEL_BUS_SPI : OSTREL_PANEL_BUS_I2C;
    if (o.bus_hz_given || c.i2c_hz == 0)
        c.i2c_hz = o.bus_hz;
    if (o.spi_hz != 0)
        c.spi_hz = o.spi_hz;
    // The player's last frame stays on the panel, whatever the file says.
    c.keep_on_exit = 1;
    return "";
}

std::string start_panel(const Options &o, const ostrel_panel_config &config)
{
    // Where the board cannot set the I2C clock it says why, and playing goes
    // on at the clock the bus has; the share of the bus in use is then
    // figured at the clock asked for, the best guess there is.
    ostrel_panel_config opened = config;
    opened.i2c_hz = 0;
    char err[1024];
    panel = ostrel_panel_open(&opened, err, sizeof err);
    if (panel == nullptr)
        return err;
    if (config.bus == OSTREL_PANEL_BUS_I2C && ostrel_panel_set_bus_hz(panel, config.i2c_hz) != 0)
        fprintf(stderr, "ostrel-play: %s\n", ostrel_panel_error(panel));
    if ((o.contrast >= 0 && ostrel_panel_set_contrast(panel, static_cast<uint8_t>(o.contrast)) != 0) ||
        (o.invert && ostrel_panel_set_invert(panel, 1) != 0)) {
        const std::string why = ostrel_panel_error(panel);
        stop_panel();
        return why;
    }
    return "";
}

void stop_panel()
{
    ostrel_panel_close(panel);
    panel = nullptr;
}

uint32_t bus_clock(const ostrel_panel_config &config)
{
    if (config.bus == OSTREL_PANEL_BUS_I2C)
        return config.i2c_hz;
    return ostrel_panel_bus_hz(panel);
}

void request_stop()
{
    ostrel_panel_request_stop();
}

bool stop_requested()
{
    return ostrel_panel_stop_requested() != 0;
}

uint64_t PanelScreen::now_us()
{
    return ostrel_panel_time_us(panel);
}

void PanelScreen::wait_until(uint64_t t_us)
{
    for (uint64_t now = now_us(); now < t_us && !play::stop_requested(); now = now_us())
        ostrel_panel_delay_us(panel, t_us - now);
}

void PanelScreen::show(const video::Frame &frame)
{
    int failed = 0;
    switch (mode_) {
    case Mode::delta:
        failed = ostrel_panel_show(panel, frame.data());
        break;
    case Mode::burst:
        failed = ostrel_panel_show_full(panel, frame.data());
        break;
    case Mode::bytes:
        failed = ostrel_panel_show_bytes(panel, frame.data());
        break;
    }
    // The next frame repairs the glass, so playing goes on; said once.
    if (failed && !error_said_) {
        error_said_ = true;
        fprintf(stderr, "ostrel-play: %s\n", ostrel_panel_error(panel));
    }
}

bool PanelScreen::stop_requested()
{
    return play::stop_requested();
}

uint64_t PanelScreen::bit_times()
{
    return ostrel_panel_bit_times(panel);
}

} // namespace play
