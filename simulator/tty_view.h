// Live view of the glass in a terminal. The glass stays at the top of the
// terminal and is redrawn in place; the program's own output scrolls in the
// region below it, untouched.
#pragma once

#include <memory>

#include "live_view.h"

namespace sim {

class TtyView : public LiveView {
public:
    // Draws on fd, which must be a terminal.
    explicit TtyView(int fd);
    ~TtyView() override;
    TtyView(const TtyView &) = delete;
    TtyView &operator=(const TtyView &) = delete;

    void show(const Glass &glass) override;
    // Gives the whole terminal back to the program's output.
    void finish() override;

    struct State; // its signal handler reaches it too

private:
    std::unique_ptr<State> state_;
};


} // namespace sim
