// The Python module's native half, ostrel._ostrel: a panel handle of the panel
// API and its settings. The Python half (ostrel/__init__.py) turns pictures
// into the panel's 2,048 bytes and gives the documented interface.
#include <pybind11/pybind11.h>

#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "ostrel/panel.h"

namespace py = pybind11;

namespace {

constexpr size_t image_bytes = OSTREL_PANEL_IMAGE_BYTES;

// Raised as ostrel.Error (an OSError) with the panel API's message.
struct PanelError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Config {
public:
    Config() { ostrel_panel_config_defaults(&config_); }

    // Settings of the file at path; a line it refuses is an error naming the
    // file and the line.
    void load(const std::string &path)
    {
        char err[512] = "";
        if (ostrel_panel_config_load(&config_, path.c_str(), err, sizeof err) != 0)
            throw PanelError(err[0] ? err : path + ": not a panel configuration");
    }

    bool set(const std::string &key, const std::string &value)
    {
        return ostrel_panel_config_set(&config_, key.c_str(), value.c_str()) == 0;
    }

    int contrast() const { return config_.contrast; }
    bool invert() const { return config_.invert != 0; }
    bool keep_on_exit() const { return config_.keep_on_exit != 0; }
    const ostrel_panel_config &raw() const { return config_; }

private:
    ostrel_panel_config config_{};
};

class Panel {
public:
    explicit Panel(const Config &config)
    {
        const ostrel_panel_config settings = config.raw();
        char err[512] = "";
        {
            py::gil_scoped_release unlocked;
            panel_ = ostrel_panel_open(&settings, err, sizeof err);
        }
        // A Ctrl-C during the start-up (its reset and waits): no handle is
        // left behind half made.
        if (PyErr_CheckSignals() != 0) {
            if (panel_)
                ostrel_panel_close(panel_);
            panel_ = nullptr;
            throw py::error_already_set();
        }
        if (!panel_)
            throw PanelError(err[0] ? err : "the panel did not start");
    }
    Panel(const Panel &) = delete;
    Panel &operator=(const Panel &) = delete;
    ~Panel()
    {
        // The Python half closes it; this is for a handle dropped unclosed.
        std::lock_guard lock(mutex_);
        if (panel_)
            ostrel_panel_close(panel_);
    }

    void show(const py::buffer &picture, bool full)
    {
        // Copied while the GIL is held: another thread may change a
        // bytearray while the bus works.
        std::array<uint8_t, image_bytes> image;
        {
            const py::buffer_info info = picture.request();
            const auto bytes = static_cast<size_t>(info.size * info.itemsize);
            if (bytes != image_bytes)
                throw py::value_error("a picture of 2048 bytes in the panel format, not " + std::to_string(bytes));
            if (!PyBuffer_IsContiguous(info.view(), 'C'))
                throw py::value_error("a contiguous buffer of 2048 bytes");
            std::memcpy(image.data(), info.ptr, image_bytes);
        }
        run([&](ostrel_panel *p) { return full ? ostrel_panel_show_full(p, image.data()) : ostrel_panel_show(p, image.data()); });
    }

    void set_contrast(int level)
    {
        if (level < 0 || level > 255)
            throw py::value_error("a contrast from 0 to 255, not " + std::to_string(level));
        run([&](ostrel_panel *p) { return ostrel_panel_set_contrast(p, static_cast<uint8_t>(level)); });
    }
    void set_power(bool on) { run([&](ostrel_panel *p) { return ostrel_panel_set_power(p, on ? 1 : 0); }); }
    void set_invert(bool on) { run([&](ostrel_panel *p) { return ostrel_panel_set_invert(p, on ? 1 : 0); }); }

    // Harmless on a closed panel; waits for a call in another thread.
    void close()
    {
        py::gil_scoped_release unlocked;
        std::lock_guard lock(mutex_);
        if (panel_)
            ostrel_panel_close(panel_);
        panel_ = nullptr;
    }

    // Bit times of the panel's bus writes since it was opened.
    uint64_t bit_times()
    {
        std::lock_guard lock(mutex_);
        if (!panel_)
            throw PanelError("the panel is closed");
        return ostrel_panel_bit_times(panel_);
    }

    bool closed()
    {
        std::lock_guard lock(mutex_);
        return panel_ == nullptr;
    }

private:
    // One call of the panel API with the GIL released, and its failure
    // raised. A Ctrl-C that came while the bus worked is raised first: the
    // caller asked to stop, and the panel's shadow holds only what arrived.
    template <typename Call>
    void run(Call call)
    {
        std::optional<std::string> failure;
        bool was_closed = false;
        {
            py::gil_scoped_release unlocked;
            std::lock_guard lock(mutex_);
            if (!panel_)
                was_closed = true;
            else if (call(panel_) != 0) {
                const char *why = ostrel_panel_error(panel_);
                failure = why && *why ? why : "the panel did not acknowledge a write";
            }
        }
        if (PyErr_CheckSignals() != 0)
            throw py::error_already_set();
        if (was_closed)
            throw PanelError("the panel is closed");
        if (failure)
            throw PanelError(*failure);
    }

    std::mutex mutex_;
    ostrel_panel *panel_ = nullptr;
};

// 128 x 128 pixels of a byte each, rows from the top (PIL's "L" bytes),
// packed into the panel format: lit where the value is 128 or more, that is
// where its top bit is set. Eight pixels at a time: their top bits gathered
// by one multiply (the leftmost pixel the most significant bit). PIL's own
// threshold and packing go pixel by pixel, ten times the work.
py::bytes pack(const py::buffer &pixels)
{
    const py::buffer_info info = pixels.request();
    const auto bytes = static_cast<size_t>(info.size * info.itemsize);
    if (bytes != image_bytes * 8 || !PyBuffer_IsContiguous(info.view(), 'C'))
        throw py::value_error("128 x 128 pixels of a byte each, not " + std::to_string(bytes) + " bytes");
    const auto *in = static_cast<const uint8_t *>(info.ptr);
    std::string out(image_bytes, '\0');
    for (size_t i = 0; i < image_bytes; i++, in += 8) {
        // The first pixel in the highest byte.
        uint64_t eight;
        std::memcpy(&eight, in, sizeof eight);
        if constexpr (std::endian::native == std::endian::little)
            eight = __builtin_bswap64(eight);
        eight &= 0x8080808080808080u;
        out[i] = static_cast<char>((eight * 0x0002040810204081u) >> 56);
    }
    return py::bytes(out);
}

} // namespace

PYBIND11_MODULE(_ostrel, m)
{
    m.doc() = "The native half of ostrel: panel handles of the panel API. Use the ostrel module.";
    m.attr("__version__") = OSTREL_VERSION;
    m.attr("IMAGE_BYTES") = image_bytes;

    auto &error = py::register_exception<PanelError>(m, "Error", PyExc_OSError);
    error.attr("__doc__") = "A failure of the panel: it did not start, did not acknowledge a write, or is\n"
                            "closed. The message is the panel library's.";

    m.def("pack", &pack, py::arg("pixels"));
    m.def("find_config", [] {
        char path[4096] = "";
        return ostrel_panel_config_find(path, sizeof path) ? py::object(py::str(path)) : py::object(py::none());
    });

    py::class_<Config>(m, "Config")
        .def(py::init<>())
        .def("load", &Config::load, py::arg("path"))
        .def("set", &Config::set, py::arg("key"), py::arg("value"))
        .def_property_readonly("contrast", &Config::contrast)
        .def_property_readonly("invert", &Config::invert)
        .def_property_readonly("keep_on_exit", &Config::keep_on_exit);

    py::class_<Panel>(m, "Panel")
        .def(py::init<const Config &>(), py::arg("config"))
        .def("show", &Panel::show, py::arg("picture"), py::arg("full") = false)
        .def("set_contrast", &Panel::set_contrast, py::arg("level"))
        .def("set_power", &Panel::set_power, py::arg("on"))
        .def("set_invert", &Panel::set_invert, py::arg("on"))
        .def("close", &Panel::close)
        .def_property_readonly("closed", &Panel::closed)
        .def_property_readonly("bit_times", &Panel::bit_times);
}
