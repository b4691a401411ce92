// The window view under SDL's dummy video driver (no display needed), its
// pixels read back.
#include "window_view.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "picture_file.h"

using sim::Glass;
using sim::WindowView;

namespace {

// One millisecond of the view's clock, which counts nanoseconds.
constexpr uint64_t kMs = 1000000;

// The view's pacing clock: stands still unless a test moves it.
std::atomic<uint64_t> fake_now{0};

// Each test starts with the clock at 0 and SDL told to use its dummy driver. The variable has to
// be set before a view is made, because SDL reads it when its video part starts.
class WindowViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        fake_now = 0;
    }
    void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }

    static WindowView::Clock clock()
    {
        return [] { return fake_now.load(); };
    }
};

// About a third of the pixels are lit, in diagonals. In row 1, n = 1 lights columns 2, 5, 8 and n
// = 2 lights 1, 4, 7, so those two pictures differ.
Glass pattern(int n, uint8_t contrast)
{
    Glass g;
    g.contrast = contrast;
    for (int y = 0; y < Glass::kSize; y++)
        for (int x = 0; x < Glass::kSize; x++)
            g.lit[static_cast<size_t>(y * Glass::kSize + x)] = (x * n + y) % 3 == 0;
    return g;
}

// Each glass pixel's colour in the window, taken at the middle of its cell.
std::vector<uint32_t> cells(const WindowView::Pixels &p, int scale)
{
    // Row by row, as Glass keeps them. With scale 6 the offset is 6 / 2 - 1 = 2, so glass pixel
    // (1, 0) is read at column 8, row 2, clear of the gap at column 11. The scale must be at least
    // 2, or the offset is negative.
    std::vector<uint32_t> out;
    for (int y = 0; y < Glass::kSize; y++)
        for (int x = 0; x < Glass::kSize; x++)
            out.push_back(p.rgb[static_cast<size_t>((y * scale + scale / 2 - 1) * p.width + x * scale + scale / 2 - 1)]);
    return out;
}

std::vector<uint32_t> expected_cells(const Glass &g)
{
    // An unlit pixel is a dark grey, which keeps it apart from the black gaps; a lit one repeats
    // its grey in red, green and blue, 0x80 giving 0x808080.
    const uint32_t grey = sim::lit_grey(g.contrast);
    std::vector<uint32_t> out;
    for (uint8_t lit : g.lit)
        out.push_back(lit ? grey << 16 | grey << 8 | grey : 0x141414);
    return out;
}

} // namespace

TEST_F(WindowViewTest, ShowsThePanelPixelByPixelWithGapsBetween)
{
    WindowView view(clock());
    ASSERT_TRUE(view.is_open());
    const int s = view.scale();
    ASSERT_GE(s, 3) << "the dummy driver's 1024 x 768 display has room for gaps";
    for (uint8_t contrast : {uint8_t{0xFF}, uint8_t{0x00}}) {
        // The second round changes the pattern as well as the contrast, so a window still showing
        // the first picture fails.
        const Glass g = pattern(contrast ? 1 : 2, contrast);
        view.show(g);
        // Moves the clock well past one refresh, so that pacing does not hold back the next
        // round's picture.
        fake_now += 100 * kMs;
        const WindowView::Pixels p = view.read_back(true);
        ASSERT_EQ(p.width, 128 * s);
        ASSERT_EQ(p.height, 128 * s);
        EXPECT_EQ(cells(p, s), expected_cells(g)) << "contrast " << int(contrast);
        // The last column and row of every cell are the gap, black.
        int lit_gaps = 0;
        for (int y = 0; y < p.height; y++)
            for (int x = 0; x < p.width; x++)
                if ((x % s == s - 1 || y % s == s - 1) && p.rgb[static_cast<size_t>(y * p.width + x)] != 0)
                    lit_gaps++;
        EXPECT_EQ(lit_gaps, 0);
    }
}

TEST_F(WindowViewTest, ShowsTheLatestPictureAtMostOnceARefresh)
{
    WindowView view(clock());
    ASSERT_TRUE(view.is_open());
    const Glass a = pattern(1, 0x80), b = pattern(2, 0x80), c = pattern(4, 0x80);
    view.show(a);
    EXPECT_EQ(cells(view.read_back(true), view.scale()), expected_cells(a));
    EXPECT_EQ(view.presented(), 1u);
    // Within the same refresh: nothing new is drawn.
    view.show(b);
    view.show(c);
    EXPECT_EQ(cells(view.read_back(false), view.scale()), expected_cells(a));
    EXPECT_EQ(view.presented(), 1u);
    // A refresh later (60 Hz when the display says nothing): only the latest.
    fake_now += 17 * kMs;
    // 17 ms is just over the 16.7 ms of a 60 Hz refresh; the count below goes up by one although
    // two pictures were shown.
    EXPECT_EQ(cells(view.read_back(true), view.scale()), expected_cells(c));
    EXPECT_EQ(view.presented(), 2u);
}

TEST_F(WindowViewTest, ClosingTheWindowRaisesSigint)
{
    sigset_t sigint, old;
    // Blocked before the view is made: threads started later inherit the mask, and the signal then
    // stays pending for sigtimedwait instead of ending the test program.
    sigemptyset(&sigint);
    sigaddset(&sigint, SIGINT);
    pthread_sigmask(SIG_BLOCK, &sigint, &old);
    {
        WindowView view(clock());
        ASSERT_TRUE(view.is_open());
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = view.window_id();
        ASSERT_EQ(SDL_PushEvent(&close), 1) << SDL_GetError();
        const timespec limit{30, 0}; // only a bound for a broken view: the signal comes at once
        EXPECT_EQ(sigtimedwait(&sigint, nullptr, &limit), SIGINT);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

TEST_F(WindowViewTest, WithoutADisplayOneLineAndNoView)
{
    const struct {
        const char *display;
        const char *says;
    } cases[] = {
        {nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {":77", "x11 not available"}, // no X server there
    };
    // SetUp forced the dummy driver; without it SDL has to look for a real display.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    for (const auto &c : cases) {
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        // The capture begins before the view is made, so a line from its constructor is caught;
        // show and finish must then add nothing to it.
        testing::internal::CaptureStderr();
        WindowView view(clock());
        view.show(pattern(1, 0x80));
        view.finish();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(view.is_open());
        EXPECT_EQ(err.rfind("sim: no window for the view: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}
