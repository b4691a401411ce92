// Live view of the glass in a terminal. The glass stays at the top of the
// terminal and is redrawn in place; the program's own output scrolls in the
// region below it, untouched.
#pragma once

#include <memory>

#include "output.h"

namespace sim {

class TtyView : public Output {
public:
    // Draws on fd, which must be a terminal.
    explicit TtyView(int fd);
    ~TtyView() override;
    TtyView(const TtyView &) = delete;
    TtyView &operator=(const TtyView &) = delete;

    // Redraws the glass where it differs from what is shown.
    void show(const Glass &glass);
    // Gives the whole terminal back to the program's output.
    void finish();

    bool wants_pictures() const override { return true; }
    void picture(const Glass &glass, uint64_t) override { show(glass); }
    void paused(const Glass &glass, uint64_t) override { show(glass); }
    void close(const Moment &m) override { show(m.glass); }
    void exit(const Moment &m, bool) override
    {
        show(m.glass);
        finish();
    }

    struct State; // its signal handler reaches it too

private:
    std::unique_ptr<State> state_;
};

} // namespace sim
