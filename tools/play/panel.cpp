#include "panel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "DEV_Config.h"
#include "OLED_Ostrel.h"
#include "oled_bits.h"

namespace play {

namespace {

// DEV_ModuleInit (or _SPI) with its console lines sent nowhere; where the
// board says why it cannot start, it says so on standard error.
uint8_t quiet_module_init(Bus bus)
{
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    const bool moved = saved >= 0 && null >= 0 && dup2(null, STDOUT_FILENO) >= 0;
    const uint8_t failed = bus == Bus::spi ? DEV_ModuleInit_SPI() : DEV_ModuleInit();
    fflush(stdout);
    if (moved)
        dup2(saved, STDOUT_FILENO);
    if (null >= 0)
        close(null);
    if (saved >= 0)
        close(saved);
    return failed;
}

// Glass order to the driver's image: the panel sits upside down on the
// module (the demos draw with ROTATE_180), so the frame turns half a circle:
// the last byte first, each byte's bits reversed.
void to_image(const video::Frame &frame, video::Frame &image)
{
    oled::turn_half(frame.data(), image.data(), frame.size());
}

} // namespace

std::string start_panel(const Options &o)
{
    if (quiet_module_init(o.bus) != 0)
        return "the board could not be started";
    // Where the board cannot set the clock it says so; the share of the bus
    // in use is then figured at the clock asked for, the best guess there is.
    if (o.bus == Bus::i2c)
        DEV_I2C_Set_Baudrate(o.bus_hz);
    else if (o.spi_hz != 0)
        DEV_SPI_Set_Speed(o.spi_hz);
    OLED_Ostrel_Init();
    if (o.contrast >= 0)
        OLED_Ostrel_SetContrast(static_cast<uint8_t>(o.contrast));
    if (o.invert)
        OLED_Ostrel_Invert(1);
    return "";
}

void stop_panel()
{
    DEV_ModuleExit();
}

uint32_t bus_clock(const Options &o)
{
    return o.bus == Bus::i2c ? o.bus_hz : DEV_SPI_Speed();
}

uint64_t PanelScreen::now_us()
{
    return DEV_Time_us();
}

void PanelScreen::wait_until(uint64_t t_us)
{
    for (uint64_t now = DEV_Time_us(); now < t_us && !DEV_Stop_Requested(); now = DEV_Time_us()) {
        const uint64_t left = t_us - now;
        DEV_Delay_us(left > 1000000000 ? 1000000000 : static_cast<uint32_t>(left));
    }
}

void PanelScreen::show(const video::Frame &frame)
{
    to_image(frame, image_);
    // A bus error has been reported by the device layer; the next frame
    // repairs the glass, so playing goes on.
    switch (mode_) {
    case Mode::delta:
        OLED_Ostrel_Display_Delta(image_.data());
        break;
    case Mode::burst:
        OLED_Ostrel_Display_Burst(image_.data());
        break;
    case Mode::bytes:
        OLED_Ostrel_Display(image_.data());
        break;
    }
}

bool PanelScreen::stop_requested()
{
    return DEV_Stop_Requested() != 0;
}

uint64_t PanelScreen::bit_times()
{
    return DEV_Panel_Bus() == DEV_BUS_SPI ? DEV_SPI_Bit_Times() : DEV_I2C_Bit_Times();
}

} // namespace play
