// Frames in page addressing: a page per transaction, or only what changed
// against what the controller is known to hold. Known means acknowledged:
// after any write whose arrival is not known, nothing is known.
#pragma once

#include <cstdint>
#include <span>

namespace oled {

// Brings the controller's RAM to the 2048-byte frame image: every page whole
// (whole), or only the runs of columns that differ from what it is known to
// hold, whichever costs fewer bit times. Commands the controller is known to
// hold are left out. 0 when every write was acknowledged, 1 when one was not
// (the rest is then not sent).
uint8_t update(const uint8_t *image, bool whole);

// Commands in one write; 0 when acknowledged, 1 when not.
uint8_t command(std::span<const uint8_t> commands);

// Before writes that rely on vertical addressing: sets it again when an
// update may have left page addressing on.
void leave_page_addressing();

// Writes whose arrival is not known went out; vertical_sent: they set
// vertical addressing.
void forget(bool vertical_sent);

} // namespace oled
