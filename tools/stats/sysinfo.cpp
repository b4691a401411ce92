/*
 * Takes one reading of the machine: host name, addresses, load, CPU counters, temperature, memory,
 * disk and uptime. sample calls the readers in turn, and each reports failure through its own
 * empty result, so one unreadable source leaves the others standing. root is put in front of the
 * /proc and /sys paths, and an empty root means the machine itself. The CPU counters only add up
 * over time, so a caller keeps the earlier CpuTimes and gives both to cpu_percent.
 */
#include "sysinfo.h"

#include "tool_args.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace stats {

namespace {

// The first line of a small file, or nothing. The files under /proc are
// short; a reader never takes more than a page of one.
std::optional<std::string> first_line(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    // An empty file gives nothing, while a blank first line gives an empty string; read_host
    // checks for the latter itself.
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return line;
}

// A number at the start of text (after blanks), as strtod reads it; nothing
// for anything else, and for infinities and NaN.
std::optional<double> leading_number(const std::string &text)
{
    const char *start = text.c_str();
    char *end = nullptr;
    // strtod sets errno only on failure, so an old ERANGE would otherwise be taken for its own.
    errno = 0;
    const double v = std::strtod(start, &end);
    if (end == start || errno == ERANGE || !(v == v) || v > 1e300 || v < -1e300)
        return std::nullopt;
    const char *p = start;
    while (*p == ' ' || *p == '\t')
        p++;
    // strtod takes "inf", "nan" and hex: a status file never holds them.
    if (!(std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '.'))
        return std::nullopt;
    return v;
}

// Takes a word that is a number from end to end; on failure v is 0, not left as it was.
bool whole(const std::string &word, uint64_t &v)
{
    const auto n = tool::whole_number(word, 0, UINT64_MAX);
    v = n.value_or(0);
    return n.has_value();
}

} // namespace

std::string read_host(const std::string &root)
{
    if (auto line = first_line(root + "/proc/sys/kernel/hostname"); line && !line->empty())
        return *line;
    // With another root, this machine's own name would be the wrong answer, so the host stays
    // empty.
    if (!root.empty())
        return "";
    // The extra byte stays zero, so the name is terminated even if gethostname cuts it.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "";
    return name;
}

std::optional<double> read_load1(const std::string &root)
{
    const auto line = first_line(root + "/proc/loadavg");
    if (!line)
        return std::nullopt;
    // Only the first figure counts: "0.52 0.58 0.59" gives 0.52.
    const auto v = leading_number(*line);
    if (!v || *v < 0)
        return std::nullopt;
    return v;
}

std::optional<CpuTimes> read_cpu(const std::string &root)
{
    const auto line = first_line(root + "/proc/stat");
    if (!line)
        return std::nullopt;
    std::istringstream words(*line);
    std::string word;
    // The line for all cores together; a single core's line has a number in its first word, as in
    // "cpu0".
    if (!(words >> word) || word != "cpu")
        return std::nullopt;
    // user nice system idle iowait irq softirq steal: older kernels stop
    // after idle, iowait or irq.
    uint64_t field[8] = {};
    // Fields the kernel does not give stay 0 and so add nothing to the sums; the first four are
    // required.
    int n = 0;
    for (; n < 8 && words >> word; n++)
        if (!whole(word, field[n]))
            return std::nullopt;
    if (n < 4)
        return std::nullopt;
    CpuTimes t;
    for (uint64_t f : field) {
        // Tested before adding, so that total cannot wrap and the subtraction below cannot go
        // under zero.
        if (f > UINT64_MAX - t.total)
            return std::nullopt;
        t.total += f;
    }
    // Idle and iowait are the time not busy: 100 0 50 800 50 gives a total of 1000 and 150 busy.
    t.busy = t.total - field[3] - field[4];
    return t;
}

std::optional<double> read_temp_c(const std::string &root)
{
    namespace fs = std::filesystem;
    const fs::path dir = root + "/sys/class/thermal";
    std::error_code ec;
    // Zones by number, so that "the lowest" means thermal_zone0 before 10.
    std::vector<std::pair<unsigned long, fs::path>> zones;
    // With ec, a directory that cannot be opened gives an empty range instead of an exception, and
    // the result is then empty.
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string prefix = "thermal_zone";
        uint64_t n = 0;
        // Only names with a plain number after the prefix pass, which leaves out entries such as
        // cooling_device0.
        if (name.rfind(prefix, 0) == 0 && whole(name.substr(prefix.size()), n))
            zones.emplace_back(static_cast<unsigned long>(n), entry.path());
    }
    std::sort(zones.begin(), zones.end());
    std::optional<double> first, cpu;
    for (const auto &[n, path] : zones) {
        const auto line = first_line((path / "temp").string());
        const auto milli = line ? leading_number(*line) : std::nullopt;
        // A zone that cannot be read is passed over, so the next one may become the first.
        if (!milli)
            continue;
        // The kernel gives thousandths of a degree: 47200 is 47.2.
        const double c = *milli / 1000.0;
        if (!first)
            first = c;
        std::string type = first_line((path / "type").string()).value_or("");
        std::transform(type.begin(), type.end(), type.begin(), [](unsigned char ch) { return std::tolower(ch); });
        if (!cpu && (type.find("cpu") != std::string::npos || type.find("soc") != std::string::npos ||
                     type.find("x86_pkg") != std::string::npos))
            cpu = c;
    }
    // The lowest-numbered zone whose type names the processor wins; failing that, the
    // lowest-numbered readable one.
    return cpu ? cpu : first;
}

std::optional<Memory> read_memory(const std::string &root)
{
    std::ifstream in(root + "/proc/meminfo");
    if (!in)
        return std::nullopt;
    std::optional<uint64_t> total, available;
    std::string key, value;
    // Stops reading as soon as both figures are found.
    for (std::string line; std::getline(in, line) && (!total || !available);) {
        std::istringstream words(line);
        uint64_t v = 0;
        // A line without a whole number as its second word is skipped, not treated as a fault.
        if (!(words >> key >> value) || !whole(value, v))
            continue;
        if (key == "MemTotal:")
            total = v;
        else if (key == "MemAvailable:")
            available = v;
    }
    // page_text subtracts available from total and relies on this order.
    if (!total || !available || *total == 0 || *available > *total)
        return std::nullopt;
    return Memory{*total, *available};
}

std::optional<double> read_uptime_s(const std::string &root)
{
    const auto line = first_line(root + "/proc/uptime");
    const auto v = line ? leading_number(*line) : std::nullopt;
    if (!v || *v < 0)
        return std::nullopt;
    return v;
}

std::optional<Disk> read_disk(const std::string &dir)
{
    struct statvfs fs {};
    // More free blocks than blocks would make the used count below wrap.
    if (statvfs(dir.c_str(), &fs) != 0 || fs.f_blocks == 0 || fs.f_bfree > fs.f_blocks)
        return std::nullopt;
    // statvfs counts blocks in units of f_frsize; f_bsize stands in where that is 0.
    const uint64_t unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
    Disk d;
    d.total_bytes = static_cast<uint64_t>(fs.f_blocks) * unit;
    d.used_bytes = static_cast<uint64_t>(fs.f_blocks - fs.f_bfree) * unit;
    // f_bavail leaves out the blocks reserved for root, so used and available together can be less
    // than the total.
    d.available_bytes = static_cast<uint64_t>(fs.f_bavail) * unit;
    return d;
}

std::vector<std::string> addresses_of(const ifaddrs *list)
{
    std::vector<std::string> v4, v6;
    for (const ifaddrs *a = list; a != nullptr; a = a->ifa_next) {
        // getifaddrs can list an interface without an address, so the null test must come before
        // sa_family is read.
        if (a->ifa_addr == nullptr || (a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        // Long enough for either family.
        char text[INET6_ADDRSTRLEN] = {};
        if (a->ifa_addr->sa_family == AF_INET) {
            const auto *in = reinterpret_cast<const sockaddr_in *>(a->ifa_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                v4.emplace_back(text);
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(a->ifa_addr);
            // A link-local address works only together with an interface name, which the list does
            // not carry.
            if (IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr))
                continue;
            if (inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text))
                v6.emplace_back(text);
        }
    }
    // IPv4 goes first because page_text shows just the first two entries.
    v4.insert(v4.end(), v6.begin(), v6.end());
    return v4;
}

Sample sample(const std::string &root)
{
    Sample s;
    s.host = read_host(root);
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) == 0) {
        // The addresses are copied out as text, so the list can be freed at once. They come from
        // the running machine whatever root is.
        s.addresses = addresses_of(list);
        freeifaddrs(list);
    }
    s.load1 = read_load1(root);
    s.cpu = read_cpu(root);
    s.temp_c = read_temp_c(root);
    s.memory = read_memory(root);
    // statvfs needs a real path, so an empty root becomes "/".
    s.disk = read_disk(root.empty() ? "/" : root);
    s.uptime_s = read_uptime_s(root);
    return s;
}

std::optional<double> cpu_percent(const CpuTimes &before, const CpuTimes &after)
{
    // A counter that went back (a wrapped or replaced file) says nothing.
    if (after.total <= before.total || after.busy < before.busy)
        return std::nullopt;
    const double busy = static_cast<double>(after.busy - before.busy);
    const double total = static_cast<double>(after.total - before.total);
    // From 150 busy of 1000 to 200 of 1200 is 50 of 200, so 25. The clamp matters when an idle
    // counter drops and busy grows by more than the total.
    return std::clamp(100.0 * busy / total, 0.0, 100.0);
}

} // namespace stats
