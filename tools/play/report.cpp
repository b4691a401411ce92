/*
 * Turns the raw counts of a run into two lines of text: both functions pass their Figures through
 * rates() and format the seconds, frame rate and bus load it derives, so the two lines agree on
 * the same figures.
 */
#include "report.h"

#include <cmath>
#include <cstdio>

namespace play {

namespace {

struct Rates {
    double seconds, fps;
    long long busy_percent;
};

// With no time elapsed all three values stay 0, and with no clock the load does, so nothing is
// divided by zero. 2,000,000 bit times at 400,000 Hz take 5 s; over a run of 10 s that is 50
// percent.
Rates rates(const Figures &f)
{
    Rates r{};
    r.seconds = static_cast<double>(f.elapsed_us) / 1e6;
    if (r.seconds > 0) {
        r.fps = static_cast<double>(f.frames) / r.seconds;
        if (f.bus_hz > 0)
            r.busy_percent = std::llround(100.0 * static_cast<double>(f.bit_times) / f.bus_hz / r.seconds);
    }
    return r;
}

} // namespace

std::string summary_line(const Figures &f)
{
    const Rates r = rates(f);
    const unsigned long long per_frame =
        f.frames > 0 ? static_cast<unsigned long long>(std::llround(static_cast<double>(f.bit_times) / f.frames)) : 0;
    // Stays empty when nothing was refused, so the %s below adds nothing.
    char refused[48] = "";
    if (f.refused > 0)
        snprintf(refused, sizeof refused, ", %llu refused", static_cast<unsigned long long>(f.refused));
    char line[256];
    snprintf(line, sizeof line, "played %llu frames in %.2f s: %.1f fps, %llu dropped%s, bus busy %lld%%, %llu bit-times per frame",
             static_cast<unsigned long long>(f.frames), r.seconds, r.fps, static_cast<unsigned long long>(f.dropped),
             refused, r.busy_percent, per_frame);
    return line;
}

std::string status_line(const Figures &f)
{
    const Rates r = rates(f);
    char line[128];
    snprintf(line, sizeof line, "frame %llu  %.1f fps  %llu dropped  bus busy %lld%%",
             static_cast<unsigned long long>(f.frames), r.fps, static_cast<unsigned long long>(f.dropped),
             r.busy_percent);
    return line;
}

} // namespace play
