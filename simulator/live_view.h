// An output that shows the glass live (terminal, window): every settled
// picture and every change commands alone make, until the process ends.
#pragma once

#include "output.h"

namespace sim {

class LiveView : public Output {
public:
    // Shows the glass where it differs from what is shown.
    virtual void show(const Glass &glass) = 0;
    // Ends the view: gives back what it took.
    virtual void finish() = 0;

    bool wants_pictures() const override { return true; }
    void picture(const Glass &glass, uint64_t) override { show(glass); }
    void paused(const Glass &glass, uint64_t) override { show(glass); }
    void redraw(const Glass &glass) override { show(glass); }
    void close(const Moment &m) override { show(m.glass); }
    void exit(const Moment &m, bool) override
    {
        show(m.glass);
        finish();
    }
};

} // namespace sim
