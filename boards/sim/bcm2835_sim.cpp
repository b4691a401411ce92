// The bcm2835 calls of the device layer, served by the simulated board.
#include <bcm2835.h>

#include "board.h"
#include "bsc_clock.h"
#include "ostrel_board.h"
#include "spi_clock.h"

using sim::Board;

extern "C" {

int bcm2835_init(void) { return Board::instance().init(); }
int bcm2835_close(void) { return Board::instance().close(); }
void bcm2835_gpio_fsel(uint8_t pin, uint8_t mode) { Board::instance().fsel(pin, mode); }
void bcm2835_gpio_write(uint8_t pin, uint8_t on) { Board::instance().write(pin, on); }
uint8_t bcm2835_gpio_lev(uint8_t pin) { return Board::instance().lev(pin); }
void bcm2835_delay(unsigned int millis) { Board::instance().delay(millis); }
void bcm2835_delayMicroseconds(uint64_t micros) { Board::instance().delay_us(micros); }
uint64_t bcm2835_st_read(void) { return Board::instance().st_read(); }
int bcm2835_i2c_begin(void) { return Board::instance().i2c_begin(); }
void bcm2835_i2c_setSlaveAddress(uint8_t addr) { Board::instance().i2c_set_address(addr); }
uint8_t bcm2835_i2c_write(const char *buf, uint32_t len) { return Board::instance().i2c_write(buf, len); }
void bcm2835_i2c_set_baudrate(uint32_t baudrate) { Board::instance().i2c_set_baudrate(baudrate); }
void bcm2835_i2c_setClockDivider(uint16_t divider) { Board::instance().i2c_set_divider(divider); }
void bcm2835_i2c_end(void) { Board::instance().i2c_end(); }
int bcm2835_spi_begin(void) { return Board::instance().spi_begin(); }
void bcm2835_spi_set_speed_hz(uint32_t speed_hz) { Board::instance().spi_set_speed(speed_hz); }
void bcm2835_spi_chipSelect(uint8_t cs) { Board::instance().spi_chip_select(cs); }
void bcm2835_spi_writenb(const char *buf, uint32_t len) { Board::instance().spi_writenb(buf, len); }
uint8_t bcm2835_spi_transfer(uint8_t value) { return Board::instance().spi_transfer(value); }
void bcm2835_spi_transfernb(char *tbuf, char *rbuf, uint32_t len) { Board::instance().spi_transfernb(tbuf, rbuf, len); }
void bcm2835_spi_end(void) { Board::instance().spi_end(); }

// The simulated BSC and SPI0 masters set their clocks as the real ones do.
const char *ostrel_board_i2c_clock_refusal(uint32_t hz) { return bsc::clock_refusal(hz); }
const char *ostrel_board_spi_clock_refusal(uint32_t hz) { return spi0::clock_refusal(hz); }
uint32_t ostrel_board_spi_rate(uint32_t hz) { return spi0::rate_of(static_cast<uint16_t>(spi0::divider_for(hz))); }
// 0 too where the board gives the bus no time (OSTREL_SIM_I2C_HZ=0).
uint32_t ostrel_board_i2c_rate(void) { return Board::instance().i2c_hz(); }

// Which bus the module listens on is its straps' business (OSTREL_SIM_PANEL).
void ostrel_board_panel_bus(uint8_t) {}

} // extern "C"
