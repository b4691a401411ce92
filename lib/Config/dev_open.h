// Inside the library: whether the device layer is started, for the panel's
// SPI link, whose writes return nothing to tell a refused one by.
#pragma once

namespace dev {

bool module_started();

} // namespace dev
