// What the panel API's units share among themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ostrel/panel.h"

namespace ostrel_panel_detail {

// One setting from text; false with why ("bad value ... for ...: expected
// ...", "unknown key ...") when not taken, the config then unchanged.
bool set_key(ostrel_panel_config &config, std::string_view key, std::string_view value, std::string &why);

// Whether every field holds what config_set would have taken: "" or why not
// (a struct may have been filled by hand).
std::string check_config(const ostrel_panel_config &config);

// Copies message into err (errlen bytes with its NUL, cut to fit); nothing
// when err is NULL or errlen 0.
void set_error(char *err, size_t errlen, const std::string &message);

} // namespace ostrel_panel_detail
