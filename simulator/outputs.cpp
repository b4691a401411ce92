/*
 * Turns settings into the list of outputs that watch a board, and makes a second list for a second
 * module. An output joins when its path is not empty or its flag or view is chosen. The second
 * list comes from a reduced Settings, its paths renamed by with_suffix, which goes through the
 * same outputs_for.
 */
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
    // The view draws on standard error, so it is left out when that is redirected to a file or a
    // pipe.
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

std::string with_suffix(const std::string &path, const std::string &suffix, bool directory)
{
    std::string p = path;
    if (directory) {
        // Stops at one character so that "/" survives; "frames//" gives "frames-2".
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        return p + suffix;
    }
    const size_t slash = p.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = p.rfind('.');
    // In "a.b/shot" the dot is at 1 and start is 4, so the result is "a.b/shot-2".
    if (dot == std::string::npos || dot < start) // no extension in its last component
        return p + suffix;
    return p.substr(0, dot) + suffix + p.substr(dot);
}

std::vector<std::unique_ptr<Output>> outputs_for_second(const Settings &s)
{
    Settings second;
    second.view = Settings::View::None;
    second.scale = s.scale;
    // An empty path must stay empty: suffixed it would become "-2" and switch the output on.
    if (!s.snapshot.empty())
        second.snapshot = with_suffix(s.snapshot, "-2", false);
    if (!s.frames.empty())
        second.frames = with_suffix(s.frames, "-2", true);
    if (!s.record.empty())
        second.record = with_suffix(s.record, "-2", false);
    return outputs_for(second);
}

} // namespace sim
