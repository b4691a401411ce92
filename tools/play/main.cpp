// ostrel-play: plays a directory of frames, a video or a raw frame stream on
// the panel at its own frame rate.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "options.h"
#include "panel.h"
#include "player.h"
#include "report.h"
#include "source.h"

namespace {

// Only records the request: the loop stops at its next step. No SA_RESTART,
// so that a read waiting for input returns and the stop is seen.
void on_stop(int)
{
    play::request_stop();
}

bool stop_requested()
{
    return play::stop_requested();
}

void catch_stops()
{
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

// The status line, redrawn in place a few times a second of the board's clock.
play::StatusFn status_line_on(bool shown)
{
    if (!shown)
        return nullptr;
    return [last = uint64_t{0}, first = true](const play::Figures &f, uint64_t now) mutable {
        if (!first && now - last < 250000)
            return;
        first = false;
        last = now;
        fprintf(stderr, "\r%s\033[K", play::status_line(f).c_str());
        fflush(stderr);
    };
}

} // namespace

int main(int argc, char **argv)
{
    const play::Parsed parsed = play::parse_options(argc, argv);
    const play::Options &o = parsed.options;
    if (!parsed.error.empty()) {
        fprintf(stderr, "ostrel-play: %s\n%s", parsed.error.c_str(), play::kUsage);
        return 2;
    }
    if (o.help) {
        fputs(play::kUsage, stdout);
        fputs(play::kDetails, stdout);
        return 0;
    }
    ostrel_panel_config config;
    if (const std::string error = play::read_config(o, config); !error.empty()) {
        fprintf(stderr, "ostrel-play: %s\n", error.c_str());
        return 2;
    }
    catch_stops();
    // A reader that went away must not end us before the hardware is released.
    signal(SIGPIPE, SIG_IGN);

    play::Opened opened = play::open_source(o, stop_requested);
    if (!opened.error.empty()) {
        fprintf(stderr, "ostrel-play: %s\n", opened.error.c_str());
        if (opened.usage)
            fputs(play::kUsage, stderr);
        return opened.usage ? 2 : 1;
    }
    if (const std::string error = play::start_panel(o, config); !error.empty()) {
        fprintf(stderr, "ostrel-play: %s\n", error.c_str());
        return 1;
    }
    const bool status = !o.quiet && isatty(STDERR_FILENO);
    play::PanelScreen screen(o.mode);
    const play::Outcome out =
        play::run(*opened.source, screen, opened.rate, play::bus_clock(config), status_line_on(status));
    if (status)
        fputs("\r\033[K", stderr);
    opened.source.reset(); // ends ffmpeg before the hardware goes
    if (out.fault) {
        if (!out.error.empty())
            fprintf(stderr, "ostrel-play: %s\n", out.error.c_str());
        play::stop_panel();
        return 1;
    }
    printf("%s\n", play::summary_line(out.figures).c_str());
    fflush(stdout);
    play::stop_panel();
    return 0;
}
