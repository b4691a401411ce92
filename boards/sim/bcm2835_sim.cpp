// The bcm2835 calls of the device layer, served by the simulated board.
#include <bcm2835.h>

#include "board.h"
#include "bsc_clock.h"
#include "ostrel_board.h"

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
uint8_t bcm2835_spi_transfer(uint8_t value) { return Board::instance().spi_transfer(value); }
void bcm2835_spi_transfernb(char *tbuf, char *rbuf, uint32_t len) { Board::instance().spi_transfernb(tbuf, rbuf, len); }
void bcm2835_spi_end(void) { Board::instance().spi_end(); }

// The simulated BSC master sets its clock as the real one does.
const char *ostrel_board_i2c_clock_refusal(uint32_t hz) { return bsc::clock_refusal(hz); }

} // extern "C"
