#include "DEV_Config.h"

#include <bcm2835.h>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

// bcm2835 knows whether it is initialised, but offers no way to ask; the layer
// keeps its own flag so that a shut-down before or after a failed start-up
// leaves the peripherals alone.
bool module_open = false;

volatile std::sig_atomic_t stop_requested = 0;

void DEV_GPIO_Init()
{
    DEV_GPIO_Mode(OLED_CS, 1);
    DEV_GPIO_Mode(OLED_RST, 1);
    DEV_GPIO_Mode(OLED_DC, 1);
}

} // namespace

extern "C" {

uint8_t DEV_ModuleInit(void)
{
    if (!bcm2835_init()) {
        printf("bcm2835 init failed  !!! \r\n");
        return 1;
    }
    printf("bcm2835 init success !!! \r\n");

    DEV_GPIO_Init();
    DEV_Digital_Write(OLED_DC, 0);
    DEV_Digital_Write(OLED_CS, 0);

    printf("USE_IIC\r\n");
    if (!bcm2835_i2c_begin()) {
        // Without the BSC controller nothing can reach the panel; addressing
        // it anyway would only fail later without a word.
        fprintf(stderr, "the I2C controller cannot be reached: run as root (sudo)\n");
        bcm2835_close();
        return 1;
    }
    bcm2835_i2c_setSlaveAddress(OLED_I2C_ADDRESS);
    module_open = true;
    return 0;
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

void I2C_Write_Byte(uint8_t value, uint8_t Cmd)
{
    char wbuf[2] = {static_cast<char>(Cmd), static_cast<char>(value)};
    bcm2835_i2c_write(wbuf, 2);
}

void DEV_SPI_WriteByte(uint8_t Value)
{
    bcm2835_spi_transfer(Value);
}

void DEV_SPI_Write_nByte(uint8_t *pData, uint32_t Len)
{
    printf("data is ");
    for (uint32_t i = 0; i < Len && pData[i] != 0; i++)
        putchar(pData[i]);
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
