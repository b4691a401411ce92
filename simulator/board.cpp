#include "board.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "bsc_clock.h"
#include "monotonic.h"
#include "outputs.h"
#include "replacing_file.h"
#include "trace_output.h"
#include "write_failure.h"

namespace sim {

namespace {

// " xx": one byte as the trace writes it.
std::string hex(uint8_t b)
{
    static const char digits[] = "0123456789abcdef";
    return {' ', digits[b >> 4], digits[b & 0x0F]};
}

std::string hex_bytes(const char *buf, uint32_t len)
{
    std::string s;
    s.reserve(len * 3);
    for (uint32_t i = 0; i < len; i++)
        s += hex(static_cast<uint8_t>(buf[i]));
    return s;
}

// The library divides by a rate; on a Pi the program would crash here.
void refuse_zero(uint32_t hz, const char *call)
{
    if (hz != 0)
        return;
    fprintf(stderr, "sim: %s(0): a division by zero in the bcm2835 library\n", call);
    exit(2);
}

void process_exit()
{
    Board::instance().at_exit();
}

} // namespace

Board *Board::create()
{
    // Never destroyed: it must outlive everything that runs at exit.
    board_ = new Board;
    return board_;
}

Board::Board() : module_(gpio_), module2_(gpio_, {22, 24, 7, -1})
{
    gpio_.on_change([this] { pins_changed(); });
    // A change a call to fsel names is in that call's line already.
    gpio_.on_function([this](int pin, PinFunction f) {
        if (!in_fsel_)
            log([&] { return "pin-function " + std::to_string(pin) + " " + function_name(f); }, second_pin(pin));
    });
}

Board::~Board() = default;

void Board::start()
{
    // A file size limit reached is a write that fails, reported by the
    // output, not the end of the program in the middle of a picture.
    struct sigaction xfsz {};
    if (sigaction(SIGXFSZ, nullptr, &xfsz) == 0 && !(xfsz.sa_flags & SA_SIGINFO) && xfsz.sa_handler == SIG_DFL)
        signal(SIGXFSZ, SIG_IGN);
    // Before the outputs start: a signal that ends the program takes their
    // temporary files with it.
    files::remove_temporaries_on_signals();
    Settings s;
    if (auto error = read_settings(s, [](const char *name) { return getenv(name); }, isatty(STDERR_FILENO) != 0)) {
        fprintf(stderr, "sim: %s\n", error->c_str());
        exit(2);
    }
    configure(s);
    atexit(process_exit);
}

void Board::counted_out()
{
    if (!started_) {
        start();
        if (calls_to_go_ == 0 || --calls_to_go_ != 0) // this call counts too
            return;
    }
    raise(SIGINT);
    plan_writes();
}

void Board::sigint_due()
{
    sigint_due_ns_ = UINT64_MAX;
    raise(SIGINT);
    plan_writes();
}

void Board::plan_writes()
{
    fast_writes_ = started_ && calls_to_go_ == 0 && sigint_due_ns_ == UINT64_MAX &&
                   settings_.clock == Settings::Clock::Virtual && !calls_wanted_ && i2c_on_ && target_module_ != nullptr &&
                   settings_.fail != Settings::Fail::Nack && i2c_hz_ != 0;
}

void Board::configure(const Settings &settings, bool keep_trace)
{
    // What the outputs of the board as it was have to say, they say now.
    tell_modules([&](const Moment &m, Output &o) { o.exit(m, dirty_); });
    outputs_.clear();
    outputs2_.clear();
    kept_trace_ = nullptr;
    forget_write_failures();

    settings_ = settings;
    spi_log_.clear();
    keep_i2c_log_ = keep_trace;
    i2c_log_.clear();
    stats_ = BusStats{};
    i2c_hz_ = settings_.i2c_hz;
    bus_ms_before_ = 0;
    bits_at_hz_ = 0;
    wire_bits_ = wire_ns_ = 0;
    calls_to_go_ = settings_.sigint == Settings::SigintAt::Call ? settings_.sigint_at : 0;
    sigint_due_ns_ = settings_.sigint == Settings::SigintAt::Ms ? settings_.sigint_at * 1000000u : UINT64_MAX;
    const bool nack = settings_.fail == Settings::Fail::Nack;
    nack_first_ = nack ? settings_.nack_first : UINT64_MAX;
    nack_last_ = nack ? settings_.nack_last : 0;
    now_ns_ = 0;
    real_start_ns_ = monotonic_ns();
    slept_to_ns_ = 0;
    i2c_on_ = false;
    address_ = 0;
    dirty_ = false;
    told_wrong_bus_ = false;
    unknown_bytes_.clear();
    unknown_bytes2_.clear();

    // The modules as sold: the first on the classic pins, the second where
    // its settings wire it.
    const Settings::Module &m1 = settings_.module;
    module_.rewire({OledModule::kPinRst, OledModule::kPinDc, OledModule::kPinCs, m1.address});
    module_.chip() = Sh1107{};
    module_.chip().set_wiring({static_cast<uint8_t>(m1.com), m1.mirror_x, m1.mirror_y});
    module_.chip().on_unknown([this](uint8_t b) {
        if (calls_wanted_) // else nobody hears of them
            unknown_bytes_.push_back(b);
    });
    has_module2_ = settings_.module2.has_value();
    const Settings::Module m2 = settings_.module2.value_or(Settings::Module{});
    module2_.rewire({m2.rst, m2.dc, m2.cs, m2.address});
    module2_.chip() = Sh1107{};
    module2_.chip().set_wiring({static_cast<uint8_t>(m2.com), m2.mirror_x, m2.mirror_y});
    module2_.chip().on_unknown([this](uint8_t b) {
        if (calls_wanted_)
            unknown_bytes2_.push_back(b);
    });
    gpio_.power_on();
    // As the firmware and the kernel's drivers leave them: the I2C and SPI
    // pins with their buses.
    if (!settings_.bus_pins_inputs)
        for (int pin : kBusPins)
            gpio_.set_function(pin, PinFunction::Alt0);
    for (size_t i = 0; i < kBusPins.size(); i++)
        bus_pins_at_start_[i] = gpio_.function(kBusPins[i]);
    bus_.detach_all();
    spi_.detach_all();
    spi_.power_on();
    spi_.set_core_clock(settings_.core_hz);
    if (settings_.fail != Settings::Fail::NoPanel) {
        if (settings_.panel == Settings::Panel::Spi)
            spi_.attach(&module_spi_);
        else
            bus_.attach(&module_);
        if (has_module2_ && m2.bus == Settings::Panel::Spi)
            spi_.attach(&module2_spi_);
        else if (has_module2_)
            bus_.attach(&module2_);
    }
    pins_changed();

    outputs_ = outputs_for(settings_);
    if (has_module2_)
        outputs2_ = outputs_for_second(settings_);
    if (keep_trace) {
        auto kept = std::make_unique<TraceMemory>();
        kept_trace_ = kept.get();
        outputs_.push_back(std::move(kept));
    }
    calls_wanted_ = pictures_wanted_ = false;
    for (const auto &o : outputs_) {
        calls_wanted_ = calls_wanted_ || o->wants_calls();
        pictures_wanted_ = pictures_wanted_ || o->wants_pictures();
    }
    started_ = true;
    plan_writes();
}

template <typename Line>
void Board::log(Line &&line, bool second)
{
    dirty_ = true;
    if (!calls_wanted_)
        return;
    std::string text = line();
    if (second)
        text += " [2]";
    for (auto &o : outputs_)
        if (o->wants_calls())
            o->call(text);
}

Moment Board::moment(const Glass &glass) const
{
    return {now_ns_, glass, stats_, bus_ms(), i2c_hz_, spi_.stats(), spi_.hz()};
}

const std::vector<std::string> &Board::trace() const
{
    static const std::vector<std::string> none;
    return kept_trace_ ? kept_trace_->lines() : none;
}

void Board::pins_changed()
{
    module_.pins_changed();
    module2_.pins_changed();
    find_target();
}

void Board::find_target()
{
    target_ = bus_.answerer(address_);
    target_module_ = target_ == &module_ ? &module_ : target_ == &module2_ ? &module2_ : nullptr;
    plan_writes();
}

double Board::bus_ms() const
{
    if (i2c_hz_ == 0)
        return bus_ms_before_;
    return bus_ms_before_ + static_cast<double>(bits_at_hz_) * 1000.0 / i2c_hz_;
}

void Board::advance(uint64_t ns, bool interruptible)
{
    if (settings_.clock == Settings::Clock::Real) {
        const uint64_t elapsed = monotonic_ns() - real_start_ns_;
        if (now_ns_ < elapsed)
            now_ns_ = elapsed; // time the host spent itself is not owed again
    }
    // A SIGINT due at a moment of the clock is raised once the clock gets
    // there; a delay it falls in ends at it, as a signal cuts a sleep short.
    if (interruptible && now_ns_ < sigint_due_ns_ && ns > sigint_due_ns_ - now_ns_)
        ns = sigint_due_ns_ - now_ns_;
    pass_time(ns, interruptible);
    if (now_ns_ >= sigint_due_ns_)
        sigint_due();
}

void Board::pass_time(uint64_t ns, bool interruptible)
{
    now_ns_ += ns;
    if (settings_.clock == Settings::Clock::Virtual)
        return;
    // Bus time is owed, not slept: the program's next delay sleeps it off
    // with the delay, one sleep for a frame and its wait. Only a program that
    // never waits is held back, once the clock is a second ahead of the host.
    // What was last slept to counts as reached.
    if (!interruptible && now_ns_ < std::max(monotonic_ns() - real_start_ns_, slept_to_ns_) + kMostOwedNs)
        return;
    const uint64_t target = real_start_ns_ + now_ns_;
    timespec ts{static_cast<time_t>(target / 1000000000u), static_cast<long>(target % 1000000000u)};
    // What was slept to counts as reached, also where the sleep is cut short.
    slept_to_ns_ = now_ns_;
    for (unsigned seen = output_signals(); clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR;) {
        if (output_signals() == seen) {
            now_ns_ = monotonic_ns() - real_start_ns_; // cut short by a signal
            return;
        }
        // A view's own signal: it draws the glass again, and the sleep goes on.
        seen = output_signals();
        for (auto &o : outputs_)
            o->redraw(module_.chip().glass());
        for (auto &o : outputs2_)
            o->redraw(module2_.chip().glass());
    }
}

int Board::init()
{
    ensure_started();
    const int result = settings_.fail == Settings::Fail::Init ? 0 : 1;
    log([&] { return "init " + std::to_string(result); });
    return result;
}

int Board::close()
{
    ensure_started();
    log([] { return "close"; });
    settle_written();
    dirty_ = false;
    tell_modules([](const Moment &m, Output &o) { o.close(m); });
    return 1;
}

void Board::fsel(uint8_t pin, uint8_t mode)
{
    ensure_started();
    const char *name = mode == 0 ? "in" : mode == 1 ? "out" : "alt";
    log([&] { return "fsel " + std::to_string(pin) + " " + name; }, second_pin(pin));
    // The GPFSEL codes: 4 to 7 are ALT0 to ALT3, 3 ALT4, 2 ALT5.
    static constexpr PinFunction functions[] = {PinFunction::Input, PinFunction::Output, PinFunction::Alt5,
                                                PinFunction::Alt4,  PinFunction::Alt0,   PinFunction::Alt1,
                                                PinFunction::Alt2,  PinFunction::Alt3};
    in_fsel_ = true;
    gpio_.set_function(pin, functions[mode & 7]);
    in_fsel_ = false;
}

void Board::restore_bus_pins()
{
    ensure_started();
    for (size_t i = 0; i < kBusPins.size(); i++)
        gpio_.set_function(kBusPins[i], bus_pins_at_start_[i]);
}

void Board::write(uint8_t pin, uint8_t on)
{
    ensure_started();
    log([&] { return "write " + std::to_string(pin) + " " + std::to_string(on); }, second_pin(pin));
    gpio_.set_latch(pin, on != 0);
}

uint8_t Board::lev(uint8_t pin)
{
    ensure_started();
    const uint8_t level = gpio_.level(pin) ? 1 : 0;
    log([&] { return "lev " + std::to_string(pin) + " " + std::to_string(level); }, second_pin(pin));
    return level;
}

// A picture settles when the program stops sending for a while: at a delay,
// or at a look at the clock, that follows display data. A SIGINT raised just
// after it cuts the delay short, as it would a sleep.
void Board::delay(unsigned int ms)
{
    ensure_started();
    log([&] { return "delay " + std::to_string(ms); });
    sleep(static_cast<uint64_t>(ms) * 1000000u);
}

void Board::delay_us(uint64_t us)
{
    ensure_started();
    log([&] { return "delay-us " + std::to_string(us); });
    sleep(us * 1000u);
}

void Board::sleep(uint64_t ns)
{
    if (settle_written()) {
        if (interrupt_at_picture())
            return;
    } else {
        if (pictures_wanted_) {
            const Glass &glass = module_.chip().glass();
            for (auto &o : outputs_)
                if (o->wants_pictures())
                    o->paused(glass, now_ns_);
        }
        if (has_module2_) {
            const Glass &glass = module2_.chip().glass();
            for (auto &o : outputs2_)
                o->paused(glass, now_ns_);
        }
    }
    advance(ns, true);
}

uint64_t Board::st_read()
{
    ensure_started();
    log([] { return "st-read"; });
    if (settle_written())
        interrupt_at_picture();
    // In virtual time every look at the clock takes a microsecond, so that a
    // program waiting on the clock gets there.
    if (settings_.clock == Settings::Clock::Virtual)
        advance(1000, false);
    else
        advance(0, false);
    return now_ns_ / 1000u;
}

int Board::i2c_begin()
{
    ensure_started();
    const int result = settings_.fail == Settings::Fail::I2cBegin ? 0 : 1;
    log([&] { return "i2c-begin " + std::to_string(result); });
    if (result) {
        gpio_.set_function(2, PinFunction::Alternate);
        gpio_.set_function(3, PinFunction::Alternate);
        i2c_on_ = true;
        plan_writes();
    }
    return result;
}

void Board::i2c_set_address(uint8_t address)
{
    ensure_started();
    address_ = address;
    find_target();
    log([&] { return "i2c-addr" + hex(address); }, has_module2_ && target_ == &module2_);
}

// The long way, for every write the short one is not sure of.
uint8_t Board::i2c_write_any(const char *buf, uint32_t len)
{
    ensure_started();
    return send_i2c<false>(buf, len);
}

void Board::tell_write(const char *buf, uint32_t len, bool ack)
{
    log([&] { return "i2c-write" + hex_bytes(buf, len) + (ack ? " ack" : " nack"); },
        has_module2_ && target_ == &module2_);
    if (keep_i2c_log_) {
        const auto *bytes = reinterpret_cast<const uint8_t *>(buf);
        i2c_log_.push_back({address_, {bytes, bytes + len}, ack});
    }
    report_panel();
}

void Board::i2c_set_baudrate(uint32_t hz)
{
    ensure_started();
    log([&] { return "i2c-baudrate " + std::to_string(hz); });
    refuse_zero(hz, "bcm2835_i2c_set_baudrate");
    set_divider(static_cast<uint16_t>(bsc::divider_for(settings_.core_hz, hz)));
}

void Board::i2c_set_divider(uint16_t divider)
{
    ensure_started();
    set_divider(divider);
}

void Board::set_divider(uint16_t divider)
{
    log([&] { return "i2c-divider " + std::to_string(divider); });
    // Without bus time (OSTREL_SIM_I2C_HZ=0) a clock changes nothing.
    if (settings_.i2c_hz == 0)
        return;
    bus_ms_before_ = bus_ms();
    bits_at_hz_ = 0;
    i2c_hz_ = bsc::rate_of(settings_.core_hz, divider);
    wire_bits_ = wire_ns_ = 0;
    plan_writes();
}

void Board::i2c_end()
{
    ensure_started();
    log([] { return "i2c-end"; });
    i2c_on_ = false;
    plan_writes();
}

// What the panel made of the bytes follows the write that carried them.
void Board::report_panel()
{
    for (uint8_t b : unknown_bytes_)
        log([&] { return "sh1107-unknown" + hex(b); });
    unknown_bytes_.clear();
    for (uint8_t b : unknown_bytes2_)
        log([&] { return "sh1107-unknown" + hex(b); }, true);
    unknown_bytes2_.clear();
    if (module_.chip().take_data_dropped())
        log([] { return "sh1107: data past column 127 dropped"; });
    if (module2_.chip().take_data_dropped())
        log([] { return "sh1107: data past column 127 dropped"; }, true);
}

int Board::spi_begin()
{
    ensure_started();
    log([] { return "spi-begin"; });
    if (settings_.fail == Settings::Fail::SpiBegin)
        return 0;
    spi_.begin();
    return 1;
}

void Board::spi_set_speed(uint32_t hz)
{
    ensure_started();
    log([&] { return "spi-speed " + std::to_string(hz); });
    refuse_zero(hz, "bcm2835_spi_set_speed_hz");
    set_spi_divider(static_cast<uint16_t>(bsc::divider_for(settings_.core_hz, hz)));
}

void Board::spi_set_divider(uint16_t divider)
{
    ensure_started();
    set_spi_divider(divider);
}

void Board::set_spi_divider(uint16_t divider)
{
    log([&] { return "spi-divider " + std::to_string(divider); });
    spi_.set_divider(divider);
}

void Board::spi_chip_select(uint8_t cs)
{
    ensure_started();
    log([&] { return "spi-cs " + std::to_string(cs); });
    spi_.chip_select(cs);
}

void Board::spi_writenb(const char *buf, uint32_t len)
{
    ensure_started();
    log([&] { return "spi-write" + hex_bytes(buf, len); }, second_on_spi());
    spi_send(buf, len);
}

// A module strapped for I2C does not hear SPI: said once, since from the
// program's side nothing at all goes wrong (on I2C the refusal says it:
// i2c_strap_hint).
void Board::wrong_bus(const char *driven, const char *strapped)
{
    if (told_wrong_bus_)
        return;
    told_wrong_bus_ = true;
    fprintf(stderr, "sim: the program drives the panel on %s, but the module is strapped for %s (OSTREL_SIM_PANEL=%s)\n",
            driven, strapped[0] == 's' ? "SPI" : "I2C", strapped);
}

// The bytes on the SPI0 master's lines, each taking 8 clocks.
void Board::spi_send(const char *buf, uint32_t len)
{
    if (len > 0 && !module_on(Settings::Panel::Spi) && settings_.fail != Settings::Fail::NoPanel)
        wrong_bus("SPI", "i2c");
    const uint64_t ns = spi_.transfer({reinterpret_cast<const uint8_t *>(buf), len});
    report_panel();
    dirty_ = true;
    advance(ns, false);
}

uint8_t Board::spi_transfer(uint8_t value)
{
    ensure_started();
    log([&] { return "spi-transfer" + hex(value); }, second_on_spi());
    spi_log_.push_back({value});
    const char byte = static_cast<char>(value);
    spi_send(&byte, 1);
    return 0x00;
}

void Board::spi_transfernb(const char *tbuf, char *rbuf, uint32_t len)
{
    ensure_started();
    log([&] { return "spi-transfernb" + hex_bytes(tbuf, len); }, second_on_spi());
    spi_log_.emplace_back(reinterpret_cast<const uint8_t *>(tbuf), reinterpret_cast<const uint8_t *>(tbuf) + len);
    spi_send(tbuf, len);
    if (len)
        memset(rbuf, 0, len);
}

void Board::spi_end()
{
    ensure_started();
    log([] { return "spi-end"; });
    spi_.end();
}

bool Board::interrupt_at_picture()
{
    if (settings_.sigint != Settings::SigintAt::Picture || stats_.pictures != settings_.sigint_at)
        return false;
    raise(SIGINT);
    return true;
}

// The pictures that settled, each on its module's outputs. True when any did.
bool Board::settle_written()
{
    bool any = false;
    if (module_.chip().take_data_written()) {
        settle(module_, outputs_, pictures_wanted_);
        any = true;
    }
    if (has_module2_ && module2_.chip().take_data_written()) {
        settle(module2_, outputs2_, true);
        any = true;
    }
    return any;
}

void Board::settle(const OledModule &module, std::vector<std::unique_ptr<Output>> &outputs, bool wanted)
{
    stats_.pictures++;
    if (!wanted)
        return;
    const Glass &glass = module.chip().glass();
    for (auto &o : outputs)
        if (o->wants_pictures())
            o->picture(glass, now_ns_);
}

// An event for every output, with the glass of the module it shows.
template <typename Event>
void Board::tell_modules(Event &&event)
{
    if (!outputs_.empty()) {
        const Moment m = moment(module_.chip().glass());
        for (auto &o : outputs_)
            event(m, *o);
    }
    if (!outputs2_.empty()) {
        const Moment m = moment(module2_.chip().glass());
        for (auto &o : outputs2_)
            event(m, *o);
    }
}

void Board::at_exit()
{
    if (!started_)
        return;
    settle_written();
    tell_modules([&](const Moment &m, Output &o) { o.exit(m, dirty_); });
    dirty_ = false;
}

} // namespace sim
