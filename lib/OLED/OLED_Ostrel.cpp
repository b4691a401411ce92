#include "OLED_Ostrel.h"

#include "DEV_Config.h"

namespace {

constexpr uint8_t kCommand = 0x00;
constexpr uint8_t kData = 0x40;

void OLED_Reset()
{
    DEV_Digital_Write(OLED_RST, 1);
    DEV_Delay_ms(100);
    DEV_Digital_Write(OLED_RST, 0);
    DEV_Delay_ms(100);
    DEV_Digital_Write(OLED_RST, 1);
    DEV_Delay_ms(100);
}

void OLED_WriteReg(uint8_t Reg)
{
    I2C_Write_Byte(Reg, kCommand);
}

void OLED_WriteData(uint8_t Data)
{
    I2C_Write_Byte(Data, kData);
}

void OLED_InitReg()
{
    static constexpr uint8_t sequence[] = {
        0xAE,       // display off
        0x00, 0x10, // column 0
        0xBF,       // page 15
        0xDC, 0x00, // start line 0
        0x81, 0x00, // contrast
        0x21,       // vertical addressing: page advances, column stays
        0xA0,       // no segment re-map
        0xC0,       // normal COM scan
        0xA4,       // output follows RAM
        0xA6,       // normal, not reverse
        0xA8, 0x7F, // multiplex 128
        0xD3, 0x00, // display offset 0
        0xD5, 0x41, // clock divide / oscillator
        0xD9, 0x22, // pre-charge
        0xDB, 0x35, // VCOM deselect
        0xAD, 0x8A, // DC-DC
    };
    for (uint8_t reg : sequence)
        OLED_WriteReg(reg);
}

// The image keeps its leftmost pixel in bit 7; the controller wants the first
// row of a page in bit 0.
uint8_t reverse(uint8_t temp)
{
    temp = static_cast<uint8_t>(((temp << 1) & 0xAA) | ((temp >> 1) & 0x55));
    temp = static_cast<uint8_t>(((temp << 2) & 0xCC) | ((temp >> 2) & 0x33));
    temp = static_cast<uint8_t>((temp << 4) | (temp >> 4));
    return temp;
}

// One frame: image row j becomes controller column 127 - j; the 16 bytes of a
// row fill pages 0 to 15, and vertical addressing wraps the page back to 0.
template <typename ByteOf>
void send_frame(ByteOf byte_of)
{
    constexpr int Width = OLED_Ostrel_WIDTH / 8;
    constexpr int Height = OLED_Ostrel_HEIGHT;
    OLED_WriteReg(0xB0);
    for (int j = 0; j < Height; j++) {
        const int column = Height - 1 - j;
        OLED_WriteReg(static_cast<uint8_t>(column & 0x0F));
        OLED_WriteReg(static_cast<uint8_t>(0x10 + (column >> 4)));
        for (int i = 0; i < Width; i++)
            OLED_WriteData(byte_of(i + j * Width));
    }
}

} // namespace

extern "C" {

void OLED_Ostrel_Init(void)
{
    OLED_Reset();
    OLED_InitReg();
    DEV_Delay_ms(200);
    OLED_WriteReg(0xAF);
}

void OLED_Ostrel_Clear(void)
{
    send_frame([](int) -> uint8_t { return 0x00; });
}

void OLED_Ostrel_Display(const uint8_t *Image)
{
    send_frame([Image](int k) { return reverse(Image[k]); });
}

} // extern "C"
