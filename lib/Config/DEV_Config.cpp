#include "DEV_Config.h"

#include <bcm2835.h>
#include <ostrel_board.h>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

// bcm2835 knows whether it is initialised, but offers no way to ask; the layer
// keeps its own flag so that a shut-down before or after a failed start-up
// leaves the peripherals alone.
bool module_open = false;
bool told_not_started = false;

volatile std::sig_atomic_t stop_requested = 0;

// A panel that does not answer is said once per start-up: every write after
// the first would only repeat it.
bool told_no_answer = false;
uint64_t i2c_bit_times = 0;
uint64_t i2c_refused = 0;

uint64_t spi_bit_times = 0;
uint32_t spi_hz = 0;

uint8_t panel_bus = DEV_BUS_I2C;
// On SPI the layer alone drives D/C, so it knows its level without asking.
uint8_t spi_dc = 0;

// Whether the layer is open. A write before the start-up (or after the
// shut-down) would reach registers the library has not mapped; the first is
// said, as a panel that does not answer would be.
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

uint8_t i2c_write(const char *buf, uint32_t len)
{
    if (!started() || (buf == nullptr && len > 0))
        return 1;
    i2c_bit_times += 1 + 9 * (1 + static_cast<uint64_t>(len)) + 1;
    if (bcm2835_i2c_write(buf, len) == BCM2835_I2C_REASON_OK)
        return 0;
    i2c_refused++;
    if (!told_no_answer) {
        told_no_answer = true;
        fprintf(stderr, "the panel does not answer at 0x%02X: check its wiring and its I2C setting\n", OLED_I2C_ADDRESS);
    }
    return 1;
}

void DEV_GPIO_Init()
{
    DEV_GPIO_Mode(OLED_CS, 1);
    DEV_GPIO_Mode(OLED_RST, 1);
    DEV_GPIO_Mode(OLED_DC, 1);
}

// Both start-ups: the library, and the line that says whether it started.
bool start_library(uint8_t bus)
{
    panel_bus = bus;
    ostrel_board_panel_bus(bus == DEV_BUS_SPI);
    if (!bcm2835_init()) {
        printf("bcm2835 init failed  !!! \r\n");
        return false;
    }
    printf("bcm2835 init success !!! \r\n");
    return true;
}

// Without the bus controller nothing can reach the panel; addressing it
// anyway would only fail later without a word.
uint8_t unreachable(const char *bus)
{
    fprintf(stderr, "the %s controller cannot be reached: run as root (sudo)\n", bus);
    bcm2835_close();
    return 1;
}

uint8_t opened()
{
    told_no_answer = false;
    told_not_started = false;
    i2c_bit_times = 0;
    i2c_refused = 0;
    spi_bit_times = 0;
    module_open = true;
    return 0;
}

uint8_t set_clock(const char *bus, uint32_t hz, const char *refusal, void (*set)(uint32_t))
{
    // Asked first: the library would divide by a rate of 0 and truncate the
    // divider of a slow one.
    if (refusal) {
        fprintf(stderr, "the %s clock cannot be set to %u Hz: %s\n", bus, static_cast<unsigned>(hz), refusal);
        return 1;
    }
    if (!started())
        return 1;
    set(hz);
    return 0;
}

} // namespace

extern "C" {

uint8_t DEV_ModuleInit(void)
{
    if (!start_library(DEV_BUS_I2C))
        return 1;

    DEV_GPIO_Init();
    DEV_Digital_Write(OLED_DC, 0);
    DEV_Digital_Write(OLED_CS, 0);

    printf("USE_IIC\r\n");
    if (!bcm2835_i2c_begin())
        return unreachable("I2C");
    bcm2835_i2c_setSlaveAddress(OLED_I2C_ADDRESS);
    return opened();
}

uint8_t DEV_ModuleInit_SPI(void)
{
    if (!start_library(DEV_BUS_SPI))
        return 1;

    // Deselected before it becomes an output: no byte is taken until a write.
    DEV_Digital_Write(OLED_CS, 1);
    DEV_GPIO_Init();
    DEV_Digital_Write(OLED_DC, 0);
    spi_dc = 0;

    printf("USE_SPI\r\n");
    if (!bcm2835_spi_begin())
        return unreachable("SPI");
    // The master would assert CE0 for each transfer; the layer frames its
    // writes itself, so GPIO 8, which bcm2835_spi_begin gave to the master,
    // is its output again. Mode 0 and the most significant bit first are how
    // bcm2835_spi_begin leaves the master.
    bcm2835_spi_chipSelect(BCM2835_SPI_CS_NONE);
    DEV_GPIO_Mode(OLED_CS, 1);
    bcm2835_spi_set_speed_hz(DEV_SPI_DEFAULT_HZ);
    spi_hz = ostrel_board_spi_rate(DEV_SPI_DEFAULT_HZ);
    return opened();
}

void DEV_ModuleExit(void)
{
    if (!module_open)
        return;
    module_open = false;
    bcm2835_spi_end();
    bcm2835_i2c_end();
    bcm2835_close();
}

uint8_t DEV_Panel_Bus(void)
{
    return panel_bus;
}

void DEV_Digital_Write(uint16_t Pin, uint8_t Value)
{
    bcm2835_gpio_write(static_cast<uint8_t>(Pin), Value);
}

uint8_t DEV_Digital_Read(uint16_t Pin)
{
    return bcm2835_gpio_lev(static_cast<uint8_t>(Pin));
}

void DEV_GPIO_Mode(uint16_t Pin, uint16_t Mode)
{
    bcm2835_gpio_fsel(static_cast<uint8_t>(Pin),
                      Mode == 0 ? BCM2835_GPIO_FSEL_INPT : BCM2835_GPIO_FSEL_OUTP);
}

void DEV_Delay_ms(uint32_t xms)
{
    if (stop_requested)
        return;
    bcm2835_delay(xms);
}

void DEV_Delay_us(uint32_t xus)
{
    if (stop_requested)
        return;
    bcm2835_delayMicroseconds(xus);
}

uint64_t DEV_Time_us(void)
{
    return bcm2835_st_read();
}

void I2C_Write_Byte(uint8_t value, uint8_t Cmd)
{
    const char wbuf[2] = {static_cast<char>(Cmd), static_cast<char>(value)};
    i2c_write(wbuf, 2);
}

uint8_t DEV_I2C_Write_nByte(const uint8_t *pData, uint32_t Len)
{
    return i2c_write(reinterpret_cast<const char *>(pData), Len);
}

uint8_t DEV_I2C_Set_Baudrate(uint32_t Hz)
{
    return set_clock("I2C", Hz, ostrel_board_i2c_clock_refusal(Hz), bcm2835_i2c_set_baudrate);
}

uint32_t DEV_I2C_Speed(void)
{
    return ostrel_board_i2c_rate();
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
    if (set_clock("SPI", Hz, ostrel_board_spi_clock_refusal(Hz), bcm2835_spi_set_speed_hz) != 0)
        return 1;
    spi_hz = ostrel_board_spi_rate(Hz);
    return 0;
}

uint32_t DEV_SPI_Speed(void)
{
    return spi_hz;
}

void DEV_SPI_Write_DC(const uint8_t *pData, uint32_t Len, uint8_t DC)
{
    if (Len == 0 || pData == nullptr || !started())
        return;
    // The controller samples D/C at the last clock of each byte; changed
    // while no byte is on the way, it holds for the whole write.
    const uint8_t level = DC ? 1 : 0;
    if (level != spi_dc) {
        DEV_Digital_Write(OLED_DC, level);
        spi_dc = level;
    }
    DEV_Digital_Write(OLED_CS, 0);
    bcm2835_spi_writenb(reinterpret_cast<const char *>(pData), Len);
    DEV_Digital_Write(OLED_CS, 1);
    spi_bit_times += 8 * static_cast<uint64_t>(Len);
}

uint64_t DEV_SPI_Bit_Times(void)
{
    return spi_bit_times;
}

void DEV_SPI_WriteByte(uint8_t Value)
{
    spi_bit_times += 8;
    bcm2835_spi_transfer(Value);
}

void DEV_SPI_Write_nByte(uint8_t *pData, uint32_t Len)
{
    if (pData == nullptr && Len > 0)
        return;
    printf("data is ");
    for (uint32_t i = 0; i < Len && pData[i] != 0; i++)
        putchar(pData[i]);
    spi_bit_times += 8 * static_cast<uint64_t>(Len);
    std::vector<char> rData(Len);
    bcm2835_spi_transfernb(reinterpret_cast<char *>(pData), rData.data(), Len);
}

void DEV_Request_Stop(void)
{
    stop_requested = 1;
}

int DEV_Stop_Requested(void)
{
    return stop_requested;
}

} // extern "C"
