// Live view of the glass in a desktop window (SDL2), drawn like the panel:
// lit pixels bright, dark ones nearly black, with a thin gap between pixels
// once they are large enough. The window lives in a thread of its own, so it
// stays responsive while the program sleeps or drives the bus; the program
// only hands it pictures, and it shows the latest at most once a display
// refresh. Closing the window raises SIGINT in the program, as Ctrl-C would.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "live_view.h"

namespace sim {

class WindowView : public LiveView {
public:
    // Monotonic nanoseconds; the refresh pacing reads it (tests pass their own).
    using Clock = std::function<uint64_t()>;

    // Opens the window. Without a display, says so in one line on standard
    // error and shows nothing; the program runs on as before.
    explicit WindowView(Clock clock = {});
    ~WindowView() override;
    WindowView(const WindowView &) = delete;
    WindowView &operator=(const WindowView &) = delete;

    bool is_open() const;
    void show(const Glass &glass) override;
    // Closes the window.
    void finish() override;

    // Back doors for tests.
    struct Pixels {
        int width = 0, height = 0;
        std::vector<uint32_t> rgb; // 0xRRGGBB, row-major
    };
    // The window's pixels; with latest, once the last glass shown is on it.
    Pixels read_back(bool latest);
    int scale() const;
    uint64_t presented() const; // pictures drawn into the window so far
    uint32_t window_id() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace sim
