// What the classic driver sends and the panel API sends the same way: the
// controller's initialisation, with the values a module may need changed (the
// panel API's settings) as its parameters, and the byte-at-a-time frame.
#pragma once

#include <array>
#include <cstdint>

#include "oled_transport.h"
#include "oled_update.h"

namespace oled {

struct InitValues {
    uint8_t start_line = 0x00;   // 0xDC
    uint8_t contrast = 0x00;     // 0x81
    bool segment_remap = false;  // 0xA1, else 0xA0
    bool com_reversed = false;   // 0xC8, else 0xC0
    bool reverse = false;        // 0xA7, else 0xA6
    uint8_t multiplex = 0x7F;    // 0xA8: lines driven - 1
    uint8_t offset = 0x00;       // 0xD3
    uint8_t clock_divide = 0x41; // 0xD5
    uint8_t dcdc = 0x8A;         // 0xAD
};

// 25 command bytes; the display stays off (0xAF comes after a wait).
constexpr std::array<uint8_t, 25> init_sequence(const InitValues &v)
{
    return {
        0xAE,                                          // display off
        0x00, 0x10,                                    // column 0
        0xBF,                                          // page 15
        0xDC, v.start_line,                            // start line
        0x81, v.contrast,                              // contrast
        0x21,                                          // vertical addressing: page advances, column stays
        static_cast<uint8_t>(v.segment_remap ? 0xA1 : 0xA0), // segment re-map
        static_cast<uint8_t>(v.com_reversed ? 0xC8 : 0xC0),  // COM scan direction
        0xA4,                                          // output follows RAM
        static_cast<uint8_t>(v.reverse ? 0xA7 : 0xA6), // normal or reverse
        0xA8, v.multiplex,                             // multiplex ratio
        0xD3, v.offset,                                // display offset
        0xD5, v.clock_divide,                          // clock divide / oscillator
        0xD9, 0x22,                                    // pre-charge
        0xDB, 0x35,                                    // VCOM deselect
        0xAD, v.dcdc,                                  // DC-DC
    };
}

// One frame a byte a write: image row j becomes controller column 127 - j;
// the 16 bytes of a row fill pages 0 to 15, and vertical addressing wraps the
// page back to 0. byte_of(k): the data byte for image byte k.
template <typename ByteOf>
void send_frame_bytes(Shadow &shadow, Transport &bus, ByteOf byte_of)
{
    constexpr int Width = 16;
    constexpr int Height = 128;
    leave_page_addressing(shadow, bus);
    bus.command_byte(0xB0);
    for (int j = 0; j < Height; j++) {
        const int column = Height - 1 - j;
        bus.command_byte(static_cast<uint8_t>(column & 0x0F));
        bus.command_byte(static_cast<uint8_t>(0x10 + (column >> 4)));
        for (int i = 0; i < Width; i++)
            bus.data_byte(byte_of(i + j * Width));
    }
    forget(shadow, false);
}

} // namespace oled
