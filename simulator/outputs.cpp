#include "outputs.h"

#include <unistd.h>

#ifdef OSTREL_SIM_GIF
#include "gif_recorder.h"
#endif
#include "picture_output.h"
#include "stats_output.h"
#include "trace_output.h"
#include "tty_view.h"
#ifdef OSTREL_SIM_SDL2
#include "window_view.h"
#endif

namespace sim {

std::vector<std::unique_ptr<Output>> outputs_for(const Settings &s)
{
    std::vector<std::unique_ptr<Output>> out;
    if (!s.trace.empty())
        out.push_back(std::make_unique<TraceFile>(s.trace));
    if (!s.snapshot.empty())
        out.push_back(std::make_unique<Snapshot>(s.snapshot, s.scale));
    if (!s.frames.empty())
        out.push_back(std::make_unique<Frames>(s.frames));
#ifdef OSTREL_SIM_GIF
    if (!s.record.empty())
        out.push_back(std::make_unique<GifRecorder>(s.record, s.scale));
#endif
    if (s.stats)
        out.push_back(std::make_unique<StatsLine>());
    if (s.view == Settings::View::Tty && isatty(STDERR_FILENO))
        out.push_back(std::make_unique<TtyView>(STDERR_FILENO));
#ifdef OSTREL_SIM_SDL2
    if (s.view == Settings::View::Window) {
        auto window = std::make_unique<WindowView>();
        if (window->is_open()) // else it said why, and the program runs without it
            out.push_back(std::move(window));
    }
#endif
    return out;
}

} // namespace sim
