// Panel handles over the board interface: each owns its bus device, its
// transport and its shadow of the controller; handles on one board share it.
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board_interface.h"
#include "image_turn.h"
#include "oled_bits.h"
#include "oled_sequences.h"
#include "oled_transport.h"
#include "oled_update.h"
#include "ostrel/panel.h"
#include "panel_internal.h"

namespace board = ostrel::board;
using ostrel_panel_detail::set_error;

namespace {

// One started board and the handles on it: it is stopped (its bus pins
// given back) when the last of them closes. Its lock keeps handles used
// from different threads from meeting on it.
struct SharedBoard {
    board::Board *board = nullptr;
    std::unique_ptr<board::Board> owned; // null for the process's board
    int handles = 0;
    std::mutex lock;
    std::vector<ostrel_panel *> panels; // started on it, under lock
};

std::mutex boards_lock; // guards boards and the handle counts
std::vector<std::unique_ptr<SharedBoard>> boards;

// The board of that name, shared: the process's board (the device layer's)
// when the name is empty or names it, else one of its own.
SharedBoard *take_board(const std::string &name, unsigned uses, std::string &why)
{
    std::lock_guard guard(boards_lock);
    std::unique_ptr<board::Board> owned;
    board::Board *b = nullptr;
    std::string unused;
    board::Board *process = board::process_board(name.empty() ? why : unused);
    if (process && (name.empty() || name == process->name())) {
        b = process;
    } else if (name.empty()) {
        return nullptr;
    } else {
        owned = board::open_board(name, why);
        if (!owned)
            return nullptr;
        b = owned.get();
    }
    for (auto &s : boards) {
        if (std::string(s->board->name()) == b->name()) {
            s->handles++;
            return s.get();
        }
    }
    if (board::Status st = b->start(uses); !st) {
        why = st.why();
        return nullptr;
    }
    auto shared = std::make_unique<SharedBoard>();
    shared->board = b;
    shared->owned = std::move(owned);
    shared->handles = 1;
    boards.push_back(std::move(shared));
    return boards.back().get();
}

void give_board(SharedBoard *s)
{
    std::lock_guard guard(boards_lock);
    if (--s->handles > 0)
        return;
    s->board->stop();
    for (auto it = boards.begin(); it != boards.end(); ++it) {
        if (it->get() == s) {
            boards.erase(it);
            break;
        }
    }
}

// Start, the address and each byte with its acknowledge bit, stop.
uint64_t i2c_bits(size_t bytes)
{
    return 1 + 9 * (1 + static_cast<uint64_t>(bytes)) + 1;
}

} // namespace

struct ostrel_panel : oled::Link {
    ostrel_panel_config config{};
    SharedBoard *shared = nullptr;
    std::unique_ptr<board::I2cDevice> i2c;
    std::unique_ptr<board::SpiDevice> spi;
    std::unique_ptr<oled::Transport> transport;
    oled::Shadow shadow{};
    std::string error;     // of the last call that failed
    std::string bus_error; // of the last write that failed
    uint64_t bits = 0;
    uint64_t failed_writes = 0;
    bool quarter = false; // rotate 90 or 270: turned at show
    std::array<uint8_t, OSTREL_PANEL_IMAGE_BYTES> turned{};

    // Every write of the handle's transport: one I2C write after the
    // address, or one SPI transfer with D/C high for data.
    bool write(std::span<const uint8_t> bytes, bool data) override
    {
        board::Status s;
        if (i2c) {
            bits += i2c_bits(bytes.size());
            s = i2c->write(bytes);
        } else {
            bits += 8 * static_cast<uint64_t>(bytes.size());
            s = spi->write(bytes, data);
        }
        if (!s) {
            bus_error = s.why();
            failed_writes++;
        }
        return s.ok();
    }

    // 0 when done, else 1 with error set from what the bus said.
    int result(bool failed, const char *what);

    board::Board &board() { return *shared->board; }
};

namespace {

oled::InitValues init_values(const ostrel_panel_config &c)
{
    // Half a turn is both mirrors, which the controller does for nothing.
    const bool half = c.rotate == 180 || c.rotate == 270;
    oled::InitValues v;
    v.start_line = static_cast<uint8_t>(c.start_line);
    v.contrast = static_cast<uint8_t>(c.contrast);
    v.segment_remap = (c.flip_x != 0) != half;
    v.com_reversed = (c.flip_y != 0) != half;
    v.reverse = c.invert != 0;
    v.multiplex = static_cast<uint8_t>(c.multiplex - 1);
    // The offset is applied along the scan: with the scan reversed the same
    // wiring is put right by the offset the other way round.
    v.offset = static_cast<uint8_t>(v.com_reversed ? (128 - c.offset) % 128 : c.offset);
    v.clock_divide = static_cast<uint8_t>(c.clock_divide);
    v.dcdc = static_cast<uint8_t>(c.dcdc);
    return v;
}

// The pins and the bus device; "" or why not.
std::string open_devices(ostrel_panel &p)
{
    const ostrel_panel_config &c = p.config;
    board::Board &b = p.board();
    const auto rst = static_cast<unsigned>(c.rst_pin), dc = static_cast<unsigned>(c.dc_pin),
               cs = static_cast<unsigned>(c.cs_pin);
    board::Status s = b.pin_mode(rst, board::PinMode::Output);
    if (c.bus == OSTREL_PANEL_BUS_I2C) {
        // On I2C the D/C line is the address select (SA0) and CS is held low.
        if (s)
            s = b.pin_mode(cs, board::PinMode::Output);
        if (s)
            s = b.pin_mode(dc, board::PinMode::Output);
        if (s)
            s = b.pin_write(dc, c.address == 0x3D);
        if (s)
            s = b.pin_write(cs, false);
        if (!s)
            return s.why();
        board::I2cConfig ic;
        ic.bus = static_cast<unsigned>(c.i2c_bus);
        ic.address = static_cast<uint8_t>(c.address);
        if (s = b.open_i2c(ic, p.i2c); !s)
            return s.why();
        if (c.i2c_hz != 0)
            if (s = p.i2c->set_clock(c.i2c_hz); !s)
                return s.why();
        p.transport = std::make_unique<oled::I2cTransport>(p);
        return "";
    }
    // On SPI the device drives D/C and CS; D/C must be an output for it.
    if (s)
        s = b.pin_mode(dc, board::PinMode::Output);
    if (!s)
        return s.why();
    board::SpiConfig sc;
    sc.cs_pin = cs;
    sc.dc_pin = dc;
    sc.hz = c.spi_hz;
    if (s = b.open_spi(sc, p.spi); !s)
        return s.why();
    p.transport = std::make_unique<oled::SpiTransport>(p);
    // The SPI master takes GPIO 7 to 11 (CE1, CE0, MISO, MOSI, SCLK): a panel
    // on I2C whose chip select is CE0 or CE1 (GPIO 8 by default) would be
    // deselected with it. Its lines are driven again.
    for (ostrel_panel *other : p.shared->panels) {
        if (other->config.bus != OSTREL_PANEL_BUS_I2C)
            continue;
        for (int pin : {other->config.cs_pin, other->config.dc_pin}) {
            if ((pin != 7 && pin != 8) || pin == c.cs_pin || pin == c.dc_pin)
                continue;
            const bool high = pin == other->config.dc_pin && other->config.address == 0x3D;
            if (s = b.pin_mode(static_cast<unsigned>(pin), board::PinMode::Output); s)
                s = b.pin_write(static_cast<unsigned>(pin), high);
            if (!s)
                return s.why();
        }
    }
    return "";
}

// The reset, the initialisation, the wait and the display on.
std::string start_panel(ostrel_panel &p)
{
    board::Board &b = p.board();
    const auto rst = static_cast<unsigned>(p.config.rst_pin);
    for (bool level : {true, false, true}) {
        if (board::Status s = b.pin_write(rst, level); !s)
            return s.why();
        b.delay_ms(100);
    }
    const auto sequence = oled::init_sequence(init_values(p.config));
    if (!p.transport->send_commands(sequence))
        return p.bus_error.empty() ? "not acknowledged" : p.bus_error;
    b.delay_ms(200);
    const uint8_t on[] = {0xAF};
    if (!p.transport->send_commands(on))
        return p.bus_error.empty() ? "not acknowledged" : p.bus_error;
    return "";
}

// "the panel does not answer at 0x3C on I2C bus 1", or its SPI wiring.
std::string not_answering(const ostrel_panel_config &c)
{
    if (c.bus == OSTREL_PANEL_BUS_SPI)
        return "the panel on SPI (CS GPIO " + std::to_string(c.cs_pin) + ", D/C GPIO " + std::to_string(c.dc_pin) +
               ") cannot be written";
    char address[8];
    snprintf(address, sizeof address, "0x%02X", static_cast<unsigned>(c.address));
    return "the panel does not answer at " + std::string(address) + " on I2C bus " + std::to_string(c.i2c_bus);
}

} // namespace

int ostrel_panel::result(bool failed, const char *what)
{
    if (!failed)
        return 0;
    error = std::string(what) + ": " + not_answering(config) + ": " + (bus_error.empty() ? "not acknowledged" : bus_error);
    return 1;
}

namespace {

void release(ostrel_panel *p)
{
    if (p->shared) {
        {
            std::lock_guard guard(p->shared->lock);
            std::erase(p->shared->panels, p);
            p->transport.reset();
            p->i2c.reset();
            p->spi.reset();
        }
        give_board(p->shared);
    }
    delete p;
}

// The three ways of a picture: only what changed, the whole frame, or the
// classic byte-at-a-time display.
enum class Path { delta, whole, bytes };

int show(ostrel_panel *p, const uint8_t *image, Path path)
{
    if (p == nullptr)
        return 1;
    if (image == nullptr) {
        p->error = "show: no image";
        return 1;
    }
    ostrel_panel_detail::turn(image, p->quarter, p->turned.data());
    std::lock_guard guard(p->shared->lock);
    if (path != Path::bytes)
        return p->result(oled::update(p->shadow, *p->transport, p->turned.data(), path == Path::whole) != 0, "show");
    // Byte writes report nothing: a refusal shows in the handle's count.
    const uint64_t failed_before = p->failed_writes;
    const uint8_t *turned = p->turned.data();
    oled::send_frame_bytes(p->shadow, *p->transport, [turned](int k) { return oled::reverse(turned[k]); });
    return p->result(p->failed_writes != failed_before, "show");
}

int commands(ostrel_panel *p, std::span<const uint8_t> bytes, const char *what)
{
    if (p == nullptr)
        return 1;
    std::lock_guard guard(p->shared->lock);
    return p->result(oled::command(p->shadow, *p->transport, bytes) != 0, what);
}

} // namespace

extern "C" {

ostrel_panel *ostrel_panel_open(const ostrel_panel_config *config, char *err, size_t errlen)
{
    if (config == nullptr) {
        set_error(err, errlen, "no configuration given");
        return nullptr;
    }
    if (const std::string bad = ostrel_panel_detail::check_config(*config); !bad.empty()) {
        set_error(err, errlen, "bad configuration: " + bad);
        return nullptr;
    }
    auto *p = new ostrel_panel;
    p->config = *config;
    p->quarter = config->rotate == 90 || config->rotate == 270;
    std::string why;
    const unsigned uses = config->bus == OSTREL_PANEL_BUS_SPI ? board::kUsesSpi : board::kUsesI2c;
    p->shared = take_board(config->board, uses, why);
    if (p->shared == nullptr) {
        set_error(err, errlen, why);
        delete p;
        return nullptr;
    }
    {
        std::lock_guard guard(p->shared->lock);
        why = open_devices(*p);
        if (why.empty()) {
            why = start_panel(*p);
            if (!why.empty())
                why = not_answering(p->config) + ": " + why;
        }
        if (why.empty())
            p->shared->panels.push_back(p);
    }
    if (!why.empty()) {
        set_error(err, errlen, why);
        release(p);
        return nullptr;
    }
    return p;
}

int ostrel_panel_show(ostrel_panel *panel, const uint8_t *image)
{
    return show(panel, image, Path::delta);
}

int ostrel_panel_show_full(ostrel_panel *panel, const uint8_t *image)
{
    return show(panel, image, Path::whole);
}

int ostrel_panel_show_bytes(ostrel_panel *panel, const uint8_t *image)
{
    return show(panel, image, Path::bytes);
}

int ostrel_panel_set_contrast(ostrel_panel *panel, uint8_t contrast)
{
    const uint8_t c[] = {0x81, contrast};
    return commands(panel, c, "contrast");
}

int ostrel_panel_set_power(ostrel_panel *panel, int on)
{
    const uint8_t c[] = {static_cast<uint8_t>(on ? 0xAF : 0xAE)};
    return commands(panel, c, "power");
}

int ostrel_panel_set_invert(ostrel_panel *panel, int on)
{
    const uint8_t c[] = {static_cast<uint8_t>(on ? 0xA7 : 0xA6)};
    return commands(panel, c, "invert");
}

int ostrel_panel_set_entire_on(ostrel_panel *panel, int on)
{
    const uint8_t c[] = {static_cast<uint8_t>(on ? 0xA5 : 0xA4)};
    return commands(panel, c, "entire display on");
}

const char *ostrel_panel_error(const ostrel_panel *panel)
{
    return panel ? panel->error.c_str() : "no panel";
}

uint64_t ostrel_panel_bit_times(const ostrel_panel *panel)
{
    return panel ? panel->bits : 0;
}

int ostrel_panel_set_bus_hz(ostrel_panel *panel, uint32_t hz)
{
    if (panel == nullptr)
        return 1;
    std::lock_guard guard(panel->shared->lock);
    const board::Status s = panel->i2c ? panel->i2c->set_clock(hz) : panel->spi->set_clock(hz);
    if (s)
        return 0;
    panel->error = "bus clock: " + s.why();
    return 1;
}

uint32_t ostrel_panel_bus_hz(const ostrel_panel *panel)
{
    if (panel == nullptr)
        return 0;
    return panel->i2c ? panel->i2c->clock() : panel->spi ? panel->spi->clock() : 0;
}

uint64_t ostrel_panel_time_us(ostrel_panel *panel)
{
    if (panel == nullptr)
        return 0;
    std::lock_guard guard(panel->shared->lock);
    return panel->board().time_us();
}

void ostrel_panel_delay_us(ostrel_panel *panel, uint64_t us)
{
    if (panel == nullptr)
        return;
    // A real board sleeps: handles of other threads go on meanwhile. The
    // simulated one only moves its clock, which is shared state.
    if (std::string(panel->board().name()) == "sim") {
        std::lock_guard guard(panel->shared->lock);
        panel->board().delay_us(us);
    } else {
        panel->board().delay_us(us);
    }
}

void ostrel_panel_request_stop(void)
{
    board::request_stop();
}

int ostrel_panel_stop_requested(void)
{
    return board::stop_requested() ? 1 : 0;
}

void ostrel_panel_close(ostrel_panel *panel)
{
    if (panel == nullptr)
        return;
    if (!panel->config.keep_on_exit) {
        const uint8_t off[] = {0xAE};
        std::lock_guard guard(panel->shared->lock);
        panel->transport->send_commands(off); // the display may be gone already
    }
    release(panel);
}

} // extern "C"
