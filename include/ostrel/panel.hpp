// ostrel::Panel: the panel API's handle as a C++ object that closes itself.
//
//     ostrel::PanelConfig config;            // the defaults
//     config.load("/etc/ostrel/panel.conf");  // throws ostrel::Error ("FILE:LINE: ...")
//     config.set("rotate", "90");
//     ostrel::Panel panel(config);            // throws ostrel::Error with the reason
//     if (!panel.show(image)) std::cerr << panel.error() << '\n';
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "ostrel/panel.h"

namespace ostrel {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PanelConfig {
public:
    PanelConfig() { ostrel_panel_config_defaults(&c_); }

    // Throws Error naming the key and the value not taken.
    PanelConfig &set(const std::string &key, const std::string &value)
    {
        if (ostrel_panel_config_set(&c_, key.c_str(), value.c_str()) != 0)
            throw Error("not a setting: " + key + " = " + value);
        return *this;
    }

    // Throws Error with "FILE:LINE: ..." for the first faulty line.
    PanelConfig &load(const std::string &path)
    {
        char err[512];
        if (ostrel_panel_config_load(&c_, path.c_str(), err, sizeof err) != 0)
            throw Error(err);
        return *this;
    }

    ostrel_panel_config &get() { return c_; }
    const ostrel_panel_config &get() const { return c_; }
    ostrel_panel_config *operator->() { return &c_; }
    const ostrel_panel_config *operator->() const { return &c_; }

private:
    ostrel_panel_config c_;
};

class Panel {
public:
    static constexpr size_t kImageBytes = OSTREL_PANEL_IMAGE_BYTES;

    // Opens the panel; throws Error with the reason when it cannot.
    explicit Panel(const ostrel_panel_config &config)
    {
        char err[512];
        p_ = ostrel_panel_open(&config, err, sizeof err);
        if (p_ == nullptr)
            throw Error(err);
    }
    explicit Panel(const PanelConfig &config) : Panel(config.get()) {}

    Panel(Panel &&other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Panel &operator=(Panel &&other) noexcept
    {
        if (this != &other) {
            ostrel_panel_close(p_);
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    Panel(const Panel &) = delete;
    Panel &operator=(const Panel &) = delete;
    ~Panel() { ostrel_panel_close(p_); }

    // True when every write was acknowledged; else error() says why. An
    // image of another size is refused.
    bool show(std::span<const uint8_t> image) { return sized(image) && ostrel_panel_show(p_, image.data()) == 0; }
    bool show_full(std::span<const uint8_t> image)
    {
        return sized(image) && ostrel_panel_show_full(p_, image.data()) == 0;
    }
    bool show_bytes(std::span<const uint8_t> image)
    {
        return sized(image) && ostrel_panel_show_bytes(p_, image.data()) == 0;
    }
    bool set_contrast(uint8_t contrast) { return ok() && ostrel_panel_set_contrast(p_, contrast) == 0; }
    bool set_power(bool on) { return ok() && ostrel_panel_set_power(p_, on ? 1 : 0) == 0; }
    bool set_invert(bool on) { return ok() && ostrel_panel_set_invert(p_, on ? 1 : 0) == 0; }

    std::string error() const { return local_.empty() ? std::string(ostrel_panel_error(p_)) : local_; }
    uint64_t bit_times() const { return ostrel_panel_bit_times(p_); }
    uint32_t bus_hz() const { return ostrel_panel_bus_hz(p_); }

    // The C handle, for calls this class does not wrap; null once moved from.
    ostrel_panel *handle() const { return p_; }

private:
    bool ok()
    {
        local_.clear();
        if (p_ == nullptr)
            local_ = "the panel was moved away";
        return p_ != nullptr;
    }
    bool sized(std::span<const uint8_t> image)
    {
        if (!ok())
            return false;
        if (image.size() != kImageBytes) {
            local_ = "an image is " + std::to_string(kImageBytes) + " bytes, not " + std::to_string(image.size());
            return false;
        }
        return true;
    }

    ostrel_panel *p_ = nullptr;
    std::string local_;
};

} // namespace ostrel
