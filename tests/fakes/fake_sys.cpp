#define FUSE_USE_VERSION 35
#include "fake_sys.h"

#include <fuse.h>
#include <fuse_lowlevel.h>
#include <linux/gpio.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "emulation.h"

namespace fakes {

namespace {

// A path below the mount point, sorted into what it names.
struct Node {
    enum Kind {
        None, Root, GpioDir, Export, Unexport, ChipDir, ChipFile, LineDir, Direction, Value, I2c, Spi,
        AdapterDir, ClockFrequency, DevDir, GpioChip, FirmwareDir, Compatible, DriverLink
    };
    Node(Kind k = None, int n = 0, std::string f = {}) : kind(k), number(n), file(std::move(f)) {}
    Kind kind;
    int number;       // chip base or line
    std::string file; // for ChipFile: base, ngpio or label
};

std::optional<int> parse_int(std::string_view text)
{
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

// What the kernel accepts as a written number or word: the text, without
// one trailing newline.
std::string_view chomp(std::string_view text)
{
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    return text;
}

Node classify(const State &s, std::string_view path)
{
    if (path == "/")
        return {Node::Root};
    if (path == "/i2c-1")
        return {Node::I2c};
    if (path == "/spidev0.0")
        return {Node::Spi};
    if (path == "/i2c-adapter" || path == "/i2c-adapter/i2c-1" || path == "/i2c-adapter/i2c-1/of_node")
        return {Node::AdapterDir};
    // A client's directory: i2c-adapter/i2c-1/1-00XX, and its driver link.
    if (path.substr(0, 23) == "/i2c-adapter/i2c-1/1-00" && path.size() >= 25) {
        unsigned address = 0;
        const auto [end, ec] = std::from_chars(path.data() + 23, path.data() + 25, address, 16);
        const std::string_view rest = path.substr(25);
        if (ec != std::errc() || end != path.data() + 25 || !s.i2c_drivers.count(static_cast<uint8_t>(address)))
            return {};
        if (rest.empty())
            return {Node::AdapterDir};
        return rest == "/driver" ? Node{Node::DriverLink, static_cast<int>(address)} : Node{};
    }
    if (path == "/i2c-adapter/i2c-1/of_node/clock-frequency")
        return s.i2c_clock_hz ? Node{Node::ClockFrequency} : Node{};
    if (path == "/dev")
        return {Node::DevDir};
    if (path.substr(0, 13) == "/dev/gpiochip") {
        const auto chip = parse_int(path.substr(13));
        return chip && s.gpiochips.count(*chip) ? Node{Node::GpioChip, *chip} : Node{};
    }
    // The mount point of the device tree is there with or without one.
    if (path == "/firmware" || (s.compatible && (path == "/firmware/devicetree" || path == "/firmware/devicetree/base")))
        return {Node::FirmwareDir};
    if (s.compatible && path == "/firmware/devicetree/base/compatible")
        return {Node::Compatible};
    if (path.substr(0, 5) != "/gpio")
        return {};
    path.remove_prefix(5);
    if (path.empty())
        return {Node::GpioDir};
    if (path == "/export")
        return {Node::Export};
    if (path == "/unexport")
        return {Node::Unexport};
    const std::string chip = "/gpiochip" + std::to_string(s.gpio_base);
    if (path.substr(0, chip.size()) == chip) {
        std::string_view rest = path.substr(chip.size());
        if (rest.empty())
            return {Node::ChipDir, s.gpio_base};
        if (rest == "/base" || rest == "/ngpio" || rest == "/label")
            return {Node::ChipFile, s.gpio_base, std::string(rest.substr(1))};
        return {};
    }
    if (path.substr(0, 5) != "/gpio")
        return {};
    path.remove_prefix(5);
    const size_t slash = path.find('/');
    const auto line = parse_int(path.substr(0, slash));
    if (!line || !s.exported.count(*line))
        return {};
    if (slash == std::string_view::npos)
        return {Node::LineDir, *line};
    const std::string_view file = path.substr(slash);
    if (file == "/direction")
        return {Node::Direction, *line};
    if (file == "/value")
        return {Node::Value, *line};
    return {};
}

bool is_dir(Node::Kind k)
{
    return k == Node::Root || k == Node::GpioDir || k == Node::ChipDir || k == Node::LineDir || k == Node::AdapterDir ||
           k == Node::DevDir || k == Node::FirmwareDir;
}

bool line_level(const State &s, int line)
{
    const GpioLine &l = s.exported.at(line);
    if (l.output)
        return l.level;
    auto it = s.input_level.find(line);
    return it != s.input_level.end() && it->second;
}

std::string file_text(const State &s, const Node &n)
{
    switch (n.kind) {
    case Node::ChipFile:
        if (n.file == "base")
            return std::to_string(s.gpio_base) + "\n";
        if (n.file == "ngpio")
            return std::to_string(s.gpio_lines) + "\n";
        return s.gpio_label + "\n";
    case Node::Compatible: return *s.compatible;
    case Node::Direction: return s.exported.at(n.number).output ? "out\n" : "in\n";
    case Node::Value: return line_level(s, n.number) ? "1\n" : "0\n";
    case Node::ClockFrequency: {
        // A device-tree cell: 32 bits, big-endian.
        const uint32_t hz = *s.i2c_clock_hz;
        return {static_cast<char>(hz >> 24), static_cast<char>(hz >> 16), static_cast<char>(hz >> 8), static_cast<char>(hz)};
    }
    default: return "";
    }
}

void changed(State &s, int line)
{
    if (s.on_gpio_change)
        s.on_gpio_change(line, s.exported.at(line));
}

// The kernel's answers to writes of the sysfs GPIO files.
int gpio_write(State &s, const Node &n, std::string_view bytes)
{
    const std::string_view text = chomp(bytes);
    switch (n.kind) {
    case Node::Export: {
        const auto line = parse_int(text);
        if (!line || *line < s.gpio_base || *line >= s.gpio_base + s.gpio_lines)
            return -EINVAL;
        if (!s.exported.emplace(*line, GpioLine{}).second)
            return -EBUSY;
        changed(s, *line);
        break;
    }
    case Node::Unexport: {
        const auto line = parse_int(text);
        if (!line || s.exported.erase(*line) == 0)
            return -EINVAL;
        break;
    }
    case Node::Direction: {
        GpioLine &l = s.exported.at(n.number);
        if (text == "in")
            l = {false, false};
        else if (text == "out" || text == "low")
            l = {true, false};
        else if (text == "high")
            l = {true, true};
        else
            return -EINVAL;
        changed(s, n.number);
        break;
    }
    case Node::Value: {
        GpioLine &l = s.exported.at(n.number);
        const auto v = parse_int(text);
        if (!l.output)
            return -EPERM;
        if (!v)
            return -EINVAL;
        l.level = *v != 0;
        changed(s, n.number);
        break;
    }
    default: return -EACCES;
    }
    return static_cast<int>(bytes.size());
}

// The answers of spidev on a BCM2835 controller: modes it knows, 8-bit words.
constexpr uint8_t kSpiModeBits = SPI_CPHA | SPI_CPOL | SPI_CS_HIGH | SPI_3WIRE | SPI_NO_CS;
constexpr uint32_t kSpiBufsiz = 4096;

int spi_message(State &s, const spi_ioc_transfer &t, pid_t caller)
{
    if (t.len > kSpiBufsiz)
        return -EMSGSIZE;
    if (t.bits_per_word != 0 && t.bits_per_word != 8)
        return -EINVAL;
    SpiTransfer rec{t, std::vector<uint8_t>(t.len)};
    // The caller's buffers are in its own memory, as for the kernel's
    // copy_from_user and copy_to_user.
    if (t.tx_buf && t.len) {
        iovec local{rec.sent.data(), t.len};
        iovec remote{reinterpret_cast<void *>(static_cast<uintptr_t>(t.tx_buf)), t.len};
        if (process_vm_readv(caller, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(t.len))
            return -EFAULT;
    }
    std::vector<uint8_t> received(t.len, 0xFF);
    const size_t n = std::min(received.size(), s.miso.size());
    std::copy_n(s.miso.begin(), n, received.begin());
    s.miso.erase(s.miso.begin(), s.miso.begin() + static_cast<std::ptrdiff_t>(n));
    if (t.rx_buf && t.len) {
        iovec local{received.data(), t.len};
        iovec remote{reinterpret_cast<void *>(static_cast<uintptr_t>(t.rx_buf)), t.len};
        if (process_vm_writev(caller, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(t.len))
            return -EFAULT;
    }
    if (s.on_spi_transfer)
        s.on_spi_transfer(s, rec);
    s.spi_transfers.push_back(std::move(rec));
    return static_cast<int>(t.len);
}

int spi_ioctl(State &s, unsigned int cmd, void *data, pid_t caller)
{
    auto byte = static_cast<uint8_t *>(data);
    auto word = static_cast<uint32_t *>(data);
    SpiRequest r{cmd, 0, true};
    switch (cmd) {
    case SPI_IOC_WR_MODE:
        r.value = *byte;
        r.accepted = (*byte & ~kSpiModeBits) == 0;
        if (r.accepted)
            s.spi_mode = *byte;
        break;
    case SPI_IOC_RD_MODE:
        *byte = s.spi_mode;
        r.value = *byte;
        break;
    case SPI_IOC_WR_BITS_PER_WORD:
        r.value = *byte;
        r.accepted = *byte == 0 || *byte == 8;
        if (r.accepted)
            s.spi_bits = 8;
        break;
    case SPI_IOC_RD_BITS_PER_WORD:
        *byte = s.spi_bits;
        r.value = *byte;
        break;
    case SPI_IOC_WR_MAX_SPEED_HZ:
        r.value = *word;
        r.accepted = *word != 0;
        if (r.accepted)
            s.spi_speed = std::min(*word, s.spi_max_speed);
        break;
    case SPI_IOC_RD_MAX_SPEED_HZ:
        *word = s.spi_speed;
        r.value = *word;
        break;
    case SPI_IOC_MESSAGE(1):
        return spi_message(s, *static_cast<const spi_ioc_transfer *>(data), caller);
    default: return -ENOTTY;
    }
    s.spi_requests.push_back(r);
    return r.accepted ? 0 : -EINVAL;
}

// A GPIO character device tells its name and label; line requests, which
// hand out new descriptors, cannot be had from a fake.
int gpiochip_ioctl(const State &s, int chip, unsigned int cmd, void *data)
{
    if (cmd != GPIO_GET_CHIPINFO_IOCTL)
        return -ENOTTY;
    gpiochip_info info{};
    snprintf(info.name, sizeof info.name, "gpiochip%d", chip);
    snprintf(info.label, sizeof info.label, "%s", s.gpiochips.at(chip).c_str());
    info.lines = 54;
    std::memcpy(data, &info, sizeof info);
    return 0;
}

int i2c_transfer(State &s, uint8_t address, bool read, std::span<uint8_t> bytes)
{
    const bool acked = s.i2c_target && s.i2c_target(address, read, bytes);
    s.i2c_messages.push_back({read, address, std::vector<uint8_t>(bytes.begin(), bytes.end()), acked});
    // The BCM2835 bus driver's answer to a missing acknowledge.
    return acked ? static_cast<int>(bytes.size()) : -EREMOTEIO;
}

// I2C_SMBUS carries a pointer into the caller, which FUSE does not follow:
// the request is read from the caller's memory. Only the quick write (an
// address-only write, as i2cdetect probes) is answered.
int smbus_quick(State &s, uint8_t address, void *arg, pid_t caller)
{
    i2c_smbus_ioctl_data request{};
    const iovec local{&request, sizeof request}, remote{arg, sizeof request};
    if (process_vm_readv(caller, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(sizeof request))
        return -EFAULT;
    if (request.read_write != I2C_SMBUS_WRITE || request.size != I2C_SMBUS_QUICK)
        return -EOPNOTSUPP;
    return i2c_transfer(s, address, false, {}) < 0 ? -EREMOTEIO : 0;
}

} // namespace

// The FUSE operations, on the one FakeSys.
struct Ops {
    static FakeSys &fake() { return *static_cast<FakeSys *>(fuse_get_context()->private_data); }

    // The slave address of each open i2c-dev file, as the kernel keeps it.
    // Never destroyed, like the fake: files still open when the process ends
    // are released by the server thread after static destructors have run.
    static inline std::map<uint64_t, uint8_t> &i2c_address = *new std::map<uint64_t, uint8_t>;
    static inline uint64_t next_handle = 1;

    static void *init(fuse_conn_info *, fuse_config *cfg)
    {
        // No caching: every call must reach the fake, and a line unexported
        // is gone at once.
        cfg->entry_timeout = 0;
        cfg->attr_timeout = 0;
        cfg->negative_timeout = 0;
        cfg->direct_io = 1;
        return fuse_get_context()->private_data;
    }

    static int getattr(const char *path, struct stat *st, fuse_file_info *)
    {
        return fake().locked([&](State &s) {
            const Node n = classify(s, path);
            if (n.kind == Node::None)
                return -ENOENT;
            *st = {};
            st->st_mode = is_dir(n.kind) ? (S_IFDIR | 0755) : n.kind == Node::DriverLink ? (S_IFLNK | 0777) : (S_IFREG | 0644);
            st->st_nlink = 1;
            return 0;
        });
    }

    static int readlink(const char *path, char *buf, size_t size)
    {
        return fake().locked([&](State &s) {
            const Node n = classify(s, path);
            if (n.kind != Node::DriverLink)
                return -EINVAL;
            const std::string target = "../../../../bus/i2c/drivers/" + s.i2c_drivers.at(static_cast<uint8_t>(n.number));
            std::snprintf(buf, size, "%s", target.c_str());
            return 0;
        });
    }

    static int readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t, fuse_file_info *, fuse_readdir_flags)
    {
        return fake().locked([&](State &s) {
            std::vector<std::string> names;
            switch (classify(s, path).kind) {
            case Node::Root: names = {"gpio", "i2c-1", "spidev0.0", "i2c-adapter", "dev", "firmware"}; break;
            case Node::AdapterDir: break; // looked up by name only
            case Node::DevDir:
                for (const auto &[chip, label] : s.gpiochips)
                    names.push_back("gpiochip" + std::to_string(chip));
                break;
            case Node::FirmwareDir: {
                const std::string_view p = path;
                if (p == "/firmware" && s.compatible)
                    names = {"devicetree"};
                else if (p == "/firmware/devicetree")
                    names = {"base"};
                else if (p == "/firmware/devicetree/base")
                    names = {"compatible"};
                break;
            }
            case Node::GpioDir:
                names = {"export", "unexport", "gpiochip" + std::to_string(s.gpio_base)};
                for (const auto &[line, l] : s.exported)
                    names.push_back("gpio" + std::to_string(line));
                break;
            case Node::ChipDir: names = {"base", "ngpio", "label"}; break;
            case Node::LineDir: names = {"direction", "value"}; break;
            default: return -ENOTDIR;
            }
            fill(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
            fill(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
            for (const std::string &name : names)
                fill(buf, name.c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
            return 0;
        });
    }

    static int open(const char *path, fuse_file_info *fi)
    {
        return fake().locked([&](State &s) {
            const Node n = classify(s, path);
            if (n.kind == Node::None)
                return -ENOENT;
            if (is_dir(n.kind))
                return -EISDIR;
            if (n.kind == Node::GpioChip && s.gpiochips_refused.count(n.number))
                return -EACCES;
            if (n.kind == Node::I2c && s.i2c_refused)
                return -EACCES;
            s.opened.push_back(path);
            fi->direct_io = 1;
            fi->fh = next_handle++;
            if (n.kind == Node::I2c)
                i2c_address[fi->fh] = 0;
            return 0;
        });
    }

    static int read(const char *path, char *buf, size_t size, off_t off, fuse_file_info *fi)
    {
        return fake().locked([&](State &s) {
            const Node n = classify(s, path);
            if (n.kind == Node::I2c) {
                std::span<uint8_t> bytes(reinterpret_cast<uint8_t *>(buf), size);
                std::fill(bytes.begin(), bytes.end(), 0);
                return i2c_transfer(s, i2c_address[fi->fh], true, bytes);
            }
            if (n.kind == Node::Export || n.kind == Node::Unexport || n.kind == Node::Spi || n.kind == Node::GpioChip)
                return -EACCES;
            const std::string text = file_text(s, n);
            if (off >= static_cast<off_t>(text.size()))
                return 0;
            const size_t count = std::min(size, text.size() - static_cast<size_t>(off));
            std::memcpy(buf, text.data() + off, count);
            return static_cast<int>(count);
        });
    }

    static int write(const char *path, const char *buf, size_t size, off_t, fuse_file_info *fi)
    {
        return fake().locked([&](State &s) {
            const Node n = classify(s, path);
            if (n.kind == Node::I2c) {
                std::vector<uint8_t> bytes(buf, buf + size);
                return i2c_transfer(s, i2c_address[fi->fh], false, bytes);
            }
            if (n.kind == Node::Spi || n.kind == Node::GpioChip || n.kind == Node::Compatible)
                return -EINVAL;
            s.gpio_writes.push_back({std::string(path).substr(5), std::string(buf, size)});
            return gpio_write(s, n, std::string_view(buf, size));
        });
    }

    static int ioctl(const char *path, unsigned int cmd, void *arg, fuse_file_info *fi, unsigned int, void *data)
    {
        const pid_t caller = fuse_get_context()->pid;
        return fake().locked([&](State &s) {
            const Node n = classify(s, path);
            if (n.kind == Node::Spi)
                return spi_ioctl(s, cmd, data, caller);
            if (n.kind == Node::GpioChip)
                return gpiochip_ioctl(s, n.number, cmd, data);
            if (n.kind == Node::I2c && cmd == I2C_SMBUS)
                return smbus_quick(s, i2c_address[fi->fh], arg, caller);
            if (n.kind != Node::I2c || cmd != I2C_SLAVE)
                return -ENOTTY;
            s.i2c_slave_requests++;
            const auto address = reinterpret_cast<uintptr_t>(arg);
            if (address > 0x7F)
                return -EINVAL;
            if (s.i2c_busy.count(static_cast<uint8_t>(address)))
                return -EBUSY;
            i2c_address[fi->fh] = static_cast<uint8_t>(address);
            return 0;
        });
    }

    // No flush: the kernel then stops asking, and close() never waits for
    // the server. It must not: a process that ends holding a file of its own
    // fake would wait at exit for a server thread already gone.
    static int flush(const char *, fuse_file_info *) { return -ENOSYS; }

    static int release(const char *, fuse_file_info *fi)
    {
        return fake().locked([&](State &) {
            i2c_address.erase(fi->fh);
            return 0;
        });
    }

    static fuse_operations table()
    {
        fuse_operations o{};
        o.init = init;
        o.getattr = getattr;
        o.readdir = readdir;
        o.readlink = readlink;
        o.open = open;
        o.read = read;
        o.write = write;
        o.ioctl = ioctl;
        o.flush = flush;
        o.release = release;
        return o;
    }
};

namespace {

std::string why(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// A mount namespace of this process alone, so the fake can stand at the
// kernel's own path and vanishes with the process.
std::string enter_private_namespace()
{
    // Under a user-mode emulator the kernel is another machine's, ioctls pass
    // only through the emulator's own translation and fork may not work.
    if (const char *emulator = test_emulator())
        return std::string("runs under the emulator ") + emulator;
    if (geteuid() != 0)
        return "needs root, for a private mount namespace with a FUSE mount";
    const int fd = ::open("/dev/fuse", O_RDWR);
    if (fd < 0)
        return why("no usable /dev/fuse");
    ::close(fd);
    if (unshare(CLONE_NEWNS) != 0)
        return why("cannot make a private mount namespace");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return why("cannot make the mounts private");
    return "";
}

// An I2C_SLAVE request that must reach the fake; an emulator that does not
// pass ioctls on (qemu-user knows only the ones it translates) stops it.
bool ioctls_reach(FakeSys &fake)
{
    const int fd = ::open(kI2cDevice, O_RDWR);
    if (fd < 0)
        return false;
    ::ioctl(fd, I2C_SLAVE, 0x10UL);
    ::close(fd);
    return fake.snapshot().i2c_slave_requests == 1;
}

// True once pid is ending: gone, or SIGKILL pending on its first thread (as
// when it is killed, or when another thread crashed and the rest are
// stopped).
bool ending(const std::string &status_file)
{
    std::ifstream in(status_file);
    if (!in)
        return true;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
            if (std::stoull(line.substr(7), nullptr, 16) & (1ULL << (SIGKILL - 1)))
                return true;
    return false;
}

// A thread waiting in a request that the server thread has read cannot be
// interrupted, not even by SIGKILL: were this process killed, or its server
// thread to crash, while a request is in hand, the process could never
// finish ending. A watchdog outside it ends the connection once the process
// is ending or the server thread is gone, which answers every such request
// with an error. Forked while the process has one thread.
void start_watchdog(int fuse_fd, int tid_pipe)
{
    // The connection's number is the minor of the mount's device, read from
    // the mount table: asking the mount itself would wait for the server.
    std::string minor;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);)
        if (line.find(" /sys/class ") != std::string::npos && line.find(" - fuse ostrel-fakes ") != std::string::npos) {
            std::istringstream fields(line);
            std::string id, parent_id, device;
            fields >> id >> parent_id >> device;
            minor = device.substr(device.find(':') + 1);
        }
    const std::string abort = "/sys/fs/fuse/connections/" + minor + "/abort";
    const pid_t parent = getpid();
    if (fork() != 0) {
        close(tid_pipe);
        return;
    }
    close(fuse_fd);
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; fd++)
        dup2(null, fd); // nothing waits for this process's output
    pid_t tid = 0;
    if (read(tid_pipe, &tid, sizeof tid) == sizeof tid) {
        const std::string process = "/proc/" + std::to_string(parent);
        const std::string server = process + "/task/" + std::to_string(tid);
        const timespec a_while{0, 100000000};
        while (!ending(process + "/status") && access(server.c_str(), F_OK) == 0)
            nanosleep(&a_while, nullptr);
    }
    mount("fusectl", "/sys/fs/fuse/connections", "fusectl", 0, nullptr);
    const int fd = ::open(abort.c_str(), O_WRONLY);
    if (fd >= 0)
        (void)!write(fd, "1", 1);
    _exit(0);
}

} // namespace

FakeSys *FakeSys::instance(std::string &why_not)
{
    static std::string reason = "not set up";
    static FakeSys *fake = [&]() -> FakeSys * {
        reason = enter_private_namespace();
        if (!reason.empty())
            return nullptr;
        // Never destroyed: the code under test may end the process through
        // exit() at any point, and the server must answer until the end.
        auto *f = new FakeSys;
        static const fuse_operations ops = Ops::table();
        static char name[] = "ostrel-fakes";
        static char opt[] = "-o";
        static char fsname[] = "fsname=ostrel-fakes";
        char *argv[] = {name, opt, fsname, nullptr};
        fuse_args args = FUSE_ARGS_INIT(3, argv);
        fuse *session = fuse_new(&args, &ops, sizeof ops, f);
        fuse_opt_free_args(&args);
        if (!session || fuse_mount(session, "/sys/class") != 0) {
            reason = "cannot mount the FUSE fake at /sys/class";
            return nullptr;
        }
        int tid_pipe[2];
        if (pipe(tid_pipe) != 0) {
            reason = why("cannot make a pipe");
            return nullptr;
        }
        start_watchdog(fuse_session_fd(fuse_get_session(session)), tid_pipe[0]);
        // The server takes no signal: those are for the code under test.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        std::thread([session, tell = tid_pipe[1]] {
            const pid_t tid = gettid();
            (void)!write(tell, &tid, sizeof tid);
            close(tell);
            fuse_loop(session);
        }).detach();
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (mount("/sys/class/firmware", "/sys/firmware", nullptr, MS_BIND, nullptr) != 0) {
            reason = why("cannot put the fake device tree at /sys/firmware");
            return nullptr;
        }
        if (!ioctls_reach(*f)) {
            reason = "ioctls on FUSE files do not reach the fake here (an emulator such as qemu-user?)";
            return nullptr;
        }
        f->reset();
        return f;
    }();
    why_not = reason;
    return fake;
}

void FakeSys::reset()
{
    locked([](State &s) { s = State{}; });
}

} // namespace fakes
