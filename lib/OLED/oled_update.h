// Frames to the controller: a page per transaction (a burst), or only what
// changed against what the controller is known to hold (a delta). Known
// means acknowledged: after any write whose arrival is not known, nothing is
// known.
//
// What is known of one controller lives in a Shadow its caller owns and
// passes in with the transport that reaches that controller; the classic
// OLED_Ostrel_* functions use classic_shadow() over transport().
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace oled {

class Transport;

// What one controller has acknowledged: its display RAM and where its
// address pointer stands. Start from a value-initialised Shadow (nothing
// known); only the functions below change it.
struct Shadow {
    enum class Mode : uint8_t { unknown, page, vertical };

    // The RAM as the frame image that put it there: 128 rows of 16 bytes,
    // image row j at controller column 127 - j, byte i at page i, bit order
    // reversed. Kept in image order so a new frame compares word by word.
    std::array<uint8_t, 2048> image{};
    bool ram_known = false;

    Mode mode = Mode::unknown;
    int8_t page = -1;    // -1: unknown
    int16_t column = -1; // -1: unknown, as after data at column 127 in page addressing

    // A page-addressing command of ours may be in force: the byte-at-a-time
    // display, which relies on vertical addressing, sets it again first.
    bool page_addressing_sent = false;
};

// The shadow of the controller the classic functions drive.
Shadow &classic_shadow();

// Brings the controller's RAM to the 2048-byte frame image: every page whole
// (whole), or only what differs from what it is known to hold, never costing
// more than the whole frame. 0 when every write was acknowledged, 1 when one
// was not (the rest is then not sent, and nothing is known).
uint8_t update(Shadow &shadow, Transport &bus, const uint8_t *image, bool whole);

// Commands in one write that leave RAM and pointer alone (contrast, power,
// reverse); 0 when acknowledged, 1 when not (nothing is known then).
uint8_t command(Shadow &shadow, Transport &bus, std::span<const uint8_t> commands);

// Before writes that rely on vertical addressing: sets it again when an
// update may have left page addressing on.
void leave_page_addressing(Shadow &shadow, Transport &bus);

// Writes whose arrival is not known went out; vertical_sent: they set
// vertical addressing.
void forget(Shadow &shadow, bool vertical_sent);

} // namespace oled
