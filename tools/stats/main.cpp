// ostrel-stats: the machine's status page on the panel, kept up to date and
// kind to the panel, until SIGTERM (systemd's stop) or Ctrl-C.
#include <ctime>
#include <cstdio>

#include "care.h"
#include "options.h"
#include "ostrel/panel.h"
#include "page.h"
#include "page_draw.h"
#include "sysinfo.h"
#include "tool_panel.h"

namespace {

// The time of day now: carried on by the board's clock from --now, else the
// system's, read at every refresh (so that a change of time zone or summer
// time shows).
int second_of_day(const stats::Options &o, const stats::DayClock &from_now, uint64_t now_us)
{
    if (o.now)
        return from_now.at(now_us);
    const time_t t = time(nullptr);
    struct tm local {};
    localtime_r(&t, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

} // namespace

int main(int argc, char **argv)
{
    const stats::Parsed parsed = stats::parse_options(argc, argv);
    const stats::Options &o = parsed.options;
    if (!parsed.error.empty()) {
        fprintf(stderr, "ostrel-stats: %s\n%s", parsed.error.c_str(), stats::kUsage);
        return 2;
    }
    if (o.help) {
        fputs(stats::help_text().c_str(), stdout);
        return 0;
    }
    ostrel_panel_config config;
    if (std::string why = tool::panel_config(o.panel, {{"contrast", "128"}}, {}, config); !why.empty()) {
        fprintf(stderr, "ostrel-stats: %s\n", why.c_str());
        return 2;
    }
    tool::catch_stops();
    char err[1024];
    ostrel_panel *panel = ostrel_panel_open(&config, err, sizeof err);
    if (panel == nullptr) {
        fprintf(stderr, "ostrel-stats: %s\n", err);
        return 1;
    }

    const uint8_t contrast = static_cast<uint8_t>(config.contrast);
    stats::Look shown{true, contrast}; // as the panel starts
    const uint64_t start = ostrel_panel_time_us(panel);
    const stats::DayClock from_now{o.now.value_or(0), start};
    std::optional<stats::CpuTimes> cpu_before;
    std::optional<double> cpu_last; // kept while no CPU time passes (fixed files)
    std::string why;
    for (uint64_t tick = 0; !ostrel_panel_stop_requested(); tick++) {
        const uint64_t now = ostrel_panel_time_us(panel);
        const stats::Sample s = stats::sample(o.root);
        // The first page shows the CPU's use since boot.
        std::optional<double> cpu =
            s.cpu ? stats::cpu_percent(cpu_before.value_or(stats::CpuTimes{}), *s.cpu) : std::nullopt;
        if (cpu) {
            cpu_before = s.cpu;
            cpu_last = cpu;
        } else if (s.cpu) {
            cpu = cpu_last;
        }
        const int sod = second_of_day(o, from_now, now);
        const stats::Look look = stats::look_at(sod, contrast, o.dim, o.blank);
        // Dark first, lit last: a stale page is never seen.
        if (!look.on && shown.on && ostrel_panel_set_power(panel, 0) != 0)
            break;
        if (look.on) {
            const stats::Image page =
                stats::draw_page(stats::page_text(s, cpu, sod), stats::shift_after(now - start, o.shift_minutes));
            if (ostrel_panel_show(panel, page.data()) != 0)
                break;
            if (look.contrast != shown.contrast && ostrel_panel_set_contrast(panel, look.contrast) != 0)
                break;
            if (!shown.on && ostrel_panel_set_power(panel, 1) != 0)
                break;
        }
        shown = {look.on, look.on ? look.contrast : shown.contrast};
        // Refreshes keep to the clock's grid, however long one took.
        const uint64_t next = start + (tick + 1) * o.interval_us;
        for (uint64_t t = ostrel_panel_time_us(panel); t < next && !ostrel_panel_stop_requested();
             t = ostrel_panel_time_us(panel))
            ostrel_panel_delay_us(panel, next - t);
    }
    if (!ostrel_panel_stop_requested())
        why = ostrel_panel_error(panel);
    ostrel_panel_close(panel);
    if (!why.empty()) {
        fprintf(stderr, "ostrel-stats: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
