#include "DEV_Config.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "board_interface.h"
#include "dev_open.h"

namespace board = ostrel::board;

namespace {

// The process's board, chosen at the first call that needs it: every
// start-up after it runs on the same board. Never destroyed: a program that
// ends without DEV_ModuleExit leaves the hardware as the classic device layer always has.
board::Board *the_board = nullptr;

// The not-started line is said once until the next start-up.
bool told_not_started = false;

std::unique_ptr<board::I2cDevice> panel_i2c;
std::unique_ptr<board::SpiDevice> panel_spi;

// The layer keeps its own flag so that a shut-down before or after a failed
// start-up leaves the peripherals alone.
bool module_open = false;

// A panel that does not answer is said once per start-up: every write after
// the first would only repeat it.
bool told_no_answer = false;
uint64_t i2c_bit_times = 0;
uint64_t i2c_refused = 0;

uint64_t spi_bit_times = 0;
uint32_t spi_hz = 0;
// A bus that fails a transfer is said once per start-up too.
bool told_spi_failed = false;

void spi_failed(const board::Status &s)
{
    if (!s && !told_spi_failed) {
        told_spi_failed = true;
        fprintf(stderr, "%s\n", s.why().c_str());
    }
}

uint8_t panel_bus = DEV_BUS_I2C;

// The board, or nullptr when OSTREL_BOARD names none built in (why says
// so, for the start-ups to tell).
board::Board *hardware(std::string *why = nullptr)
{
    if (!the_board) {
        std::string failure;
        the_board = board::process_board(failure);
        if (why)
            *why = failure;
    }
    return the_board;
}

// Whether the layer is open. A write before the start-up (or after the
// shut-down) has no device to go to; the first is said, as a panel that
// does not answer would be.
bool started()
{
    if (module_open)
        return true;
    if (!told_not_started) {
        told_not_started = true;
        fprintf(stderr, "the device layer is not started: call DEV_ModuleInit first\n");
    }
    return false;
}

uint8_t i2c_write(const uint8_t *buf, uint32_t len)
{
    if (!started() || (buf == nullptr && len > 0))
        return 1;
    i2c_bit_times += 1 + 9 * (1 + static_cast<uint64_t>(len)) + 1;
    if (panel_i2c && panel_i2c->write({buf, len}))
        return 0;
    i2c_refused++;
    if (!told_no_answer) {
        told_no_answer = true;
        fprintf(stderr, "the panel does not answer at 0x%02X: check its wiring and its I2C setting\n", OLED_I2C_ADDRESS);
    }
    return 1;
}

// Both start-ups: the board, and the line that says whether it started.
board::Board *start_board(uint8_t bus)
{
    panel_bus = bus;
    std::string unknown;
    board::Board *b = hardware(&unknown);
    if (!b)
        fprintf(stderr, "%s\n", unknown.c_str());
    if (b) {
        if (board::Status s = b->start(bus == DEV_BUS_SPI ? board::kUsesSpi : board::kUsesI2c); !s) {
            fprintf(stderr, "%s\n", s.why().c_str());
            b = nullptr;
        }
    }
    if (!b) {
        printf("bcm2835 init failed  !!! \r\n");
        return nullptr;
    }
    printf("bcm2835 init success !!! \r\n");
    return b;
}

// Without the bus nothing can reach the panel; addressing it anyway would
// only fail later without a word.
uint8_t unreachable(board::Board *b, const board::Status &s)
{
    fprintf(stderr, "%s\n", s.why().c_str());
    b->stop();
    return 1;
}

uint8_t opened()
{
    told_no_answer = false;
    told_not_started = false;
    told_spi_failed = false;
    i2c_bit_times = 0;
    i2c_refused = 0;
    spi_bit_times = 0;
    module_open = true;
    return 0;
}

// The lines of the module but CS, which the SPI bus's own driver may frame.
void control_lines(bool with_cs)
{
    if (with_cs)
        DEV_GPIO_Mode(OLED_CS, 1);
    DEV_GPIO_Mode(OLED_RST, 1);
    DEV_GPIO_Mode(OLED_DC, 1);
}

uint8_t set_clock(const char *bus, uint32_t hz, bool open, board::Status (*set)(uint32_t))
{
    if (!started())
        return 1;
    const board::Status s = open ? set(hz) : board::Status::failed("the panel is not on this bus");
    if (!s) {
        fprintf(stderr, "the %s clock cannot be set to %u Hz: %s\n", bus, static_cast<unsigned>(hz), s.why().c_str());
        return 1;
    }
    return 0;
}

} // namespace

bool dev::module_started()
{
    return module_open;
}

extern "C" {

uint8_t DEV_ModuleInit(void)
{
    board::Board *b = start_board(DEV_BUS_I2C);
    if (!b)
        return 1;

    control_lines(true);
    DEV_Digital_Write(OLED_DC, 0);
    DEV_Digital_Write(OLED_CS, 0);

    printf("USE_IIC\r\n");
    if (board::Status s = b->open_i2c({1, OLED_I2C_ADDRESS}, panel_i2c); !s)
        return unreachable(b, s);
    return opened();
}

uint8_t DEV_ModuleInit_SPI(void)
{
    board::Board *b = start_board(DEV_BUS_SPI);
    if (!b)
        return 1;

    // Deselected before it becomes an output: no byte is taken until a write.
    const bool cs_ours = !b->spi_frames_cs(0, OLED_CS);
    if (cs_ours)
        DEV_Digital_Write(OLED_CS, 1);
    control_lines(cs_ours);
    DEV_Digital_Write(OLED_DC, 0);

    printf("USE_SPI\r\n");
    // The device frames each write with CS, mode 0, most significant bit
    // first; D/C is low as just written.
    if (board::Status s = b->open_spi({0, OLED_CS, OLED_DC, 0, DEV_SPI_DEFAULT_HZ}, panel_spi); !s)
        return unreachable(b, s);
    spi_hz = panel_spi->clock();
    return opened();
}

void DEV_ModuleExit(void)
{
    if (!module_open)
        return;
    module_open = false;
    panel_i2c.reset();
    panel_spi.reset();
    the_board->stop();
}

uint8_t DEV_Panel_Bus(void)
{
    return panel_bus;
}

void DEV_Digital_Write(uint16_t Pin, uint8_t Value)
{
    if (board::Board *b = hardware())
        (void)b->pin_write(Pin, Value != 0);
}

uint8_t DEV_Digital_Read(uint16_t Pin)
{
    bool high = false;
    if (board::Board *b = hardware())
        (void)b->pin_read(Pin, high);
    return high ? 1 : 0;
}

void DEV_GPIO_Mode(uint16_t Pin, uint16_t Mode)
{
    board::Board *b = hardware();
    if (!b)
        return;
    if (board::Status s = b->pin_mode(Pin, Mode == 0 ? board::PinMode::Input : board::PinMode::Output); !s)
        fprintf(stderr, "%s\n", s.why().c_str());
}

void DEV_Delay_ms(uint32_t xms)
{
    if (board::stop_requested())
        return;
    if (board::Board *b = hardware())
        b->delay_ms(xms);
}

void DEV_Delay_us(uint32_t xus)
{
    if (board::stop_requested())
        return;
    if (board::Board *b = hardware())
        b->delay_us(xus);
}

uint64_t DEV_Time_us(void)
{
    board::Board *b = hardware();
    return b ? b->time_us() : 0;
}

void I2C_Write_Byte(uint8_t value, uint8_t Cmd)
{
    const uint8_t wbuf[2] = {Cmd, value};
    i2c_write(wbuf, 2);
}

uint8_t DEV_I2C_Write_nByte(const uint8_t *pData, uint32_t Len)
{
    return i2c_write(pData, Len);
}

uint8_t DEV_I2C_Set_Baudrate(uint32_t Hz)
{
    return set_clock("I2C", Hz, panel_i2c != nullptr, [](uint32_t hz) { return panel_i2c->set_clock(hz); });
}

uint32_t DEV_I2C_Speed(void)
{
    return panel_i2c ? panel_i2c->clock() : 0;
}

uint64_t DEV_I2C_Refused(void)
{
    return i2c_refused;
}

uint64_t DEV_I2C_Bit_Times(void)
{
    return i2c_bit_times;
}

uint8_t DEV_SPI_Set_Speed(uint32_t Hz)
{
    if (set_clock("SPI", Hz, panel_spi != nullptr, [](uint32_t hz) { return panel_spi->set_clock(hz); }) != 0)
        return 1;
    spi_hz = panel_spi->clock();
    return 0;
}

uint32_t DEV_SPI_Speed(void)
{
    return spi_hz;
}

void DEV_SPI_Write_DC(const uint8_t *pData, uint32_t Len, uint8_t DC)
{
    if (Len == 0 || pData == nullptr || !started() || !panel_spi)
        return;
    spi_failed(panel_spi->write({pData, Len}, DC != 0));
    spi_bit_times += 8 * static_cast<uint64_t>(Len);
}

uint64_t DEV_SPI_Bit_Times(void)
{
    return spi_bit_times;
}

void DEV_SPI_WriteByte(uint8_t Value)
{
    spi_bit_times += 8;
    if (panel_spi)
        spi_failed(panel_spi->transfer({&Value, 1}));
}

void DEV_SPI_Write_nByte(uint8_t *pData, uint32_t Len)
{
    if (pData == nullptr && Len > 0)
        return;
    printf("data is ");
    for (uint32_t i = 0; i < Len && pData[i] != 0; i++)
        putchar(pData[i]);
    spi_bit_times += 8 * static_cast<uint64_t>(Len);
    // Exchanged in a copy: what comes back is dropped.
    std::vector<uint8_t> exchanged(pData, pData + Len);
    if (panel_spi)
        spi_failed(panel_spi->transfer(exchanged));
}

void DEV_Request_Stop(void)
{
    board::request_stop();
}

int DEV_Stop_Requested(void)
{
    return board::stop_requested() ? 1 : 0;
}

} // extern "C"
