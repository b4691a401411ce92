#include "player.h"

#include <algorithm>

#include "pacer.h"

namespace play {

Outcome run(FrameSource &source, Screen &screen, video::Rate rate, uint32_t bus_hz, const StatusFn &status)
{
    Outcome out;
    out.figures.bus_hz = bus_hz;
    auto fault = [&] {
        out.fault = true;
        out.error = source.error();
        return out;
    };
    video::Frame frame, later;
    Fetch got = source.next(frame);
    if (got == Fetch::fault)
        return fault();
    if (got != Fetch::frame || screen.stop_requested())
        return out;

    Pacer pacer(rate);
    const uint64_t bits_before = screen.bit_times();
    uint64_t refused = 0;
    pacer.start(screen.now_us());
    auto figures = [&](uint64_t now) {
        return Figures{pacer.sent_count(), pacer.dropped_count(), refused, now - pacer.start_time(),
                       screen.bit_times() - bits_before, bus_hz};
    };
    uint64_t end = 0;
    for (;;) {
        if (!screen.show(frame))
            refused++;
        pacer.sent();
        got = source.next(frame); // the frame pacer.next()
        uint64_t now = screen.now_us();
        if (status)
            status(figures(now), now);
        if (screen.stop_requested() || got == Fetch::stopped) {
            end = now;
            break;
        }
        if (got == Fetch::fault)
            return fault();
        if (got == Fetch::end) {
            // The last frame stays for its period, as every frame did.
            screen.wait_until(pacer.end_time());
            // A transfer that outlasted the period ends the run, so that the
            // bus is never busier than the time it had.
            end = screen.stop_requested() ? screen.now_us() : std::max(pacer.end_time(), now);
            break;
        }
        // A frame is dropped only for a later one that is due already; the
        // last frame is always sent.
        while (pacer.behind(now)) {
            const Fetch next = source.next(later);
            if (next == Fetch::fault)
                return fault();
            if (next != Fetch::frame)
                break;
            frame = later;
            pacer.drop();
        }
        if (pacer.wait(now) > 0)
            screen.wait_until(pacer.due(pacer.next()));
        if (screen.stop_requested()) {
            end = screen.now_us();
            break;
        }
    }
    out.figures = figures(end);
    return out;
}

} // namespace play
