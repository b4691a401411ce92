/*
 * Drives the OLED panel behind a C interface. Frames and commands go out over one transport, and
 * the calls after start-up also hand over one common shadow. Init must come first, as it resets
 * the panel and loads its registers.
 */
#include "OLED_Ostrel.h"

#include "DEV_Config.h"
#include "oled_bits.h"
#include "oled_sequences.h"
#include "oled_transport.h"
#include "oled_update.h"

namespace {

void OLED_Reset()
{
    // The low level between two high ones resets the controller; the waits block the caller for
    // about 300 ms.
    DEV_Digital_Write(OLED_RST, 1);
    DEV_Delay_ms(100);
    DEV_Digital_Write(OLED_RST, 0);
    DEV_Delay_ms(100);
    DEV_Digital_Write(OLED_RST, 1);
    DEV_Delay_ms(100);
}

void OLED_WriteReg(uint8_t Reg)
{
    oled::transport().command_byte(Reg);
}

void OLED_InitReg()
{
    static constexpr auto sequence = oled::init_sequence(oled::InitValues{});
    for (uint8_t reg : sequence)
        OLED_WriteReg(reg);
}

// The bus does not change within a frame: asked once, not per byte.
template <typename ByteOf>
void send_frame(ByteOf byte_of)
{
    oled::send_frame_bytes(oled::classic_shadow(), oled::transport(), byte_of);
}

uint8_t one_command(uint8_t command)
{
    const uint8_t c[] = {command};
    return oled::command(oled::classic_shadow(), oled::transport(), c);
}

} // namespace

extern "C" {

void OLED_Ostrel_Init(void)
{
    OLED_Reset();
    OLED_InitReg();
    DEV_Delay_ms(200);
    OLED_WriteReg(0xAF);
    // The start-up bytes above went straight to the transport, bypassing the shadow, so it is
    // dropped last.
    oled::forget(oled::classic_shadow(), true);
}

void OLED_Ostrel_Clear(void)
{
    send_frame([](int) -> uint8_t { return 0x00; });
}

void OLED_Ostrel_Display(const uint8_t *Image)
{
    if (Image == nullptr)
        return;
    // Bytes are converted as they are sent, so Image itself stays unchanged.
    send_frame([Image](int k) { return oled::reverse(Image[k]); });
}

uint8_t OLED_Ostrel_Display_Burst(const uint8_t *Image)
{
    // A null image returns 1 before any bus traffic.
    if (Image == nullptr)
        return 1;
    return oled::update(oled::classic_shadow(), oled::transport(), Image, true);
}

uint8_t OLED_Ostrel_Display_Delta(const uint8_t *Image)
{
    if (Image == nullptr)
        return 1;
    return oled::update(oled::classic_shadow(), oled::transport(), Image, false);
}

uint8_t OLED_Ostrel_SetContrast(uint8_t Contrast)
{
    // 0x81 takes the following byte as its value, so both travel in one command.
    const uint8_t c[] = {0x81, Contrast};
    return oled::command(oled::classic_shadow(), oled::transport(), c);
}

uint8_t OLED_Ostrel_Power(uint8_t On)
{
    return one_command(On ? 0xAF : 0xAE);
}

uint8_t OLED_Ostrel_Invert(uint8_t On)
{
    return one_command(On ? 0xA7 : 0xA6);
}

} // extern "C"
