/*
 * Shows the glass in an SDL window that a single thread opens, draws, reads back and destroys. The
 * program's side hands pictures over through three slots and an atomic index, while the start-up
 * result and read-back requests go through a mutex and a condition variable. Construction waits
 * until the window is open or has failed; without a window, or after finish, show and read_back
 * return at once.
 */
#include "window_view.h"

#include <SDL.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "picture_file.h"
#include "monotonic.h"

namespace sim {

namespace {

bool is_set(const char *name)
{
    const char *v = getenv(name);
    // A variable set to an empty string counts as unset.
    return v && *v;
}

// The video drivers that show a window to a person, as far as the
// environment tells: SDL would otherwise fall back to an invisible one.
std::string visible_drivers()
{
    std::string list;
    if (is_set("DISPLAY"))
        list = "x11";
    if (is_set("WAYLAND_DISPLAY"))
        list += list.empty() ? "wayland" : ",wayland";
    return list;
}

std::string sdl_failure()
{
    const char *why = SDL_GetError();
    return *why ? why : "SDL gives no reason";
}

constexpr uint8_t kDark = 0x14; // an unlit pixel: just visible against the gaps

} // namespace

struct WindowView::State {
    Clock clock;
    std::thread thread;
    std::atomic<bool> stop{false};
    bool open = false;
    int scale = 1;
    std::atomic<uint64_t> presented{0};
    uint32_t window_id = 0;

    // The program's thread hands pictures over without a lock, so that even
    // a signal handler that ends the program from inside show() cannot leave
    // the window's thread waiting: three buffers, the middle one swapped.
    static constexpr unsigned kFresh = 4;
    struct Slot {
        Glass glass;
        uint64_t number = 0; // counts the pictures handed over
    };
    Slot slots[3];
    // Between swaps writing, reading and the index in middle are three different slots, so neither
    // thread touches one the other holds. kFresh sits above the index bits: a middle of 6 means
    // slot 2 holds a picture not yet taken.
    unsigned writing = 0, reading = 1;
    std::atomic<unsigned> middle{2};
    std::atomic<uint64_t> handed{0};

    // Start-up result and read-back requests, between the two threads.
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    std::string failure;
    // Guarded by the mutex, as are the pixels that answer the request.
    bool read_wanted = false, read_latest = false, read_done = false;
    Pixels pixels;

    void run();
    // Empty, or why there is no window.
    std::string open_window(SDL_Window *&window);
    void present(SDL_Window *window, const Glass &glass);
    Pixels read(SDL_Window *window);
};

std::string WindowView::State::open_window(SDL_Window *&window)
{
    // The program's signals stay the program's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A driver named in SDL_VIDEODRIVER is left to SDL, even one that shows nothing.
    if (!is_set("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, visible_drivers().c_str());
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        // Copied before the cleanup, which may change SDL's error text.
        std::string why = sdl_failure();
        SDL_Quit();
        return why;
    }
    // Large enough to see every pixel's shape, small enough to leave room.
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    // Three fifths of the shorter side, in whole steps from 2 to 8: for 1024 x 768, 768 * 3 / 5 =
    // 460, and 460 / 128 gives scale 3, a window of 384 a side.
    scale = std::clamp(std::min(usable.w, usable.h) * 3 / 5 / Glass::kSize, 2, 8);
    const int side = Glass::kSize * scale;
    window = SDL_CreateWindow("ostrel: simulated OLED 128 x 128", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              side, side, 0);
    if (!window || !SDL_GetWindowSurface(window)) {
        std::string why = sdl_failure();
        if (window)
            SDL_DestroyWindow(window);
        window = nullptr;
        SDL_Quit();
        return why;
    }
    window_id = SDL_GetWindowID(window);
    return {};
}

void WindowView::State::present(SDL_Window *window, const Glass &glass)
{
    SDL_Surface *surface = SDL_GetWindowSurface(window);
    if (!surface)
        return;
    const uint8_t on = lit_grey(glass.contrast);
    const Uint32 lit = SDL_MapRGB(surface->format, on, on, on);
    const Uint32 dark = SDL_MapRGB(surface->format, kDark, kDark, kDark);
    // At scale 2 a gap would leave just one of a cell's four screen pixels coloured.
    const int gap = scale >= 3 ? 1 : 0;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    for (int y = 0; y < Glass::kSize; y++)
        for (int x = 0; x < Glass::kSize; x++) {
            SDL_Rect r{x * scale, y * scale, scale - gap, scale - gap};
            SDL_FillRect(surface, &r, glass.at(x, y) ? lit : dark);
        }
    SDL_UpdateWindowSurface(window);
}

WindowView::Pixels WindowView::State::read(SDL_Window *window)
{
    Pixels p;
    SDL_Surface *surface = SDL_GetWindowSurface(window);
    SDL_Surface *rgb = surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0) : nullptr;
    if (!rgb)
        return p;
    p.width = rgb->w;
    p.height = rgb->h;
    p.rgb.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    for (int y = 0; y < p.height; y++) {
        // Rows are found by pitch, in bytes, since a surface may pad them beyond its width.
        const auto *row = reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(rgb->pixels) + y * rgb->pitch);
        for (int x = 0; x < p.width; x++)
            p.rgb[static_cast<size_t>(y * p.width + x)] = row[x] & 0xFFFFFF;
    }
    SDL_FreeSurface(rgb);
    return p;
}

void WindowView::State::run()
{
    SDL_Window *window = nullptr;
    const std::string why = open_window(window);
    {
        std::lock_guard<std::mutex> lock(mutex);
        started = true;
        failure = why;
    }
    changed.notify_all();
    if (!window)
        return;

    SDL_DisplayMode mode{};
    const int hz = SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    // At 60 Hz this is 16666666 ns, and the wait below rounds up to 17 ms, so a wait that times
    // out has lasted a whole frame.
    const uint64_t frame_ns = 1000000000u / static_cast<unsigned>(hz);
    uint64_t last = 0;
    bool drawn = false;
    while (!stop) {
        SDL_Event event;
        // Woken by the window's events, else once a refresh to look for a picture.
        if (SDL_WaitEventTimeout(&event, static_cast<int>(frame_ns / 1000000u) + 1)) {
            // Closing only sends the signal; the window stays until finish. An exposed window is
            // redrawn from the slot this thread already holds, so no new picture is needed.
            do {
                if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
                    kill(getpid(), SIGINT);
                else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED && drawn)
                    present(window, slots[reading].glass);
            } while (SDL_PollEvent(&event));
        }
        const uint64_t now = clock();
        // The first picture is drawn at once, later ones a frame apart. One that show replaces
        // before its turn is never drawn.
        if ((middle.load() & kFresh) && (!drawn || now - last >= frame_ns)) {
            // The old slot goes back without kFresh, so the same picture is not taken twice.
            reading = middle.exchange(reading) & ~kFresh;
            present(window, slots[reading].glass);
            presented++;
            last = now;
            drawn = true;
        }
        std::unique_lock<std::mutex> lock(mutex);
        // show raises handed after its swap, so the slot's number may already be ahead of it;
        // hence >= and not ==.
        if (read_wanted && (!read_latest || slots[reading].number >= handed.load())) {
            pixels = read(window);
            read_wanted = false;
            read_done = true;
            lock.unlock();
            changed.notify_all();
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}

WindowView::WindowView(Clock clock) : state_(std::make_unique<State>())
{
    State &s = *state_;
    s.clock = clock ? std::move(clock) : Clock(monotonic_ns);
    if (!is_set("SDL_VIDEODRIVER") && visible_drivers().empty()) {
        fprintf(stderr, "sim: no window for the view: neither DISPLAY nor WAYLAND_DISPLAY is set; the program "
                        "runs without it\n");
        return;
    }
    // Signals go to the program's threads, never to the window's.
    sigset_t all, old;
    sigfillset(&all);
    // A new thread inherits its creator's mask, so all signals are blocked just while it is
    // created.
    pthread_sigmask(SIG_BLOCK, &all, &old);
    s.thread = std::thread([&s] { s.run(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    std::unique_lock<std::mutex> lock(s.mutex);
    // scale and window_id are written before started is set under the mutex, so after this wait
    // they can be read without it.
    s.changed.wait(lock, [&s] { return s.started; });
    if (!s.failure.empty()) {
        lock.unlock();
        s.thread.join();
        fprintf(stderr, "sim: no window for the view: %s; the program runs without it\n", s.failure.c_str());
        return;
    }
    s.open = true;
}

WindowView::~WindowView()
{
    finish();
}

bool WindowView::is_open() const
{
    return state_->open;
}

void WindowView::show(const Glass &glass)
{
    State &s = *state_;
    if (!s.open)
        return;
    const uint64_t number = s.handed.load() + 1;
    // The slot is filled before the swap publishes it. On the first call slot 0 is filled, middle
    // goes from 2 to 4 and writing becomes 2; the window's thread then takes slot 0 and leaves its
    // slot 1 in the middle.
    s.slots[s.writing] = {glass, number};
    s.writing = s.middle.exchange(s.writing | State::kFresh) & ~State::kFresh;
    s.handed = number;
}

void WindowView::finish()
{
    State &s = *state_;
    if (!s.open)
        return;
    // Cleared first, so a second call, such as the destructor's, does nothing. The join waits
    // until the loop next tests stop, about a frame at most when it is idle.
    s.open = false;
    s.stop = true;
    s.thread.join();
}

WindowView::Pixels WindowView::read_back(bool latest)
{
    State &s = *state_;
    if (!s.open)
        return {};
    std::unique_lock<std::mutex> lock(s.mutex);
    s.read_wanted = true;
    s.read_latest = latest;
    s.read_done = false;
    // With latest this also waits until the pacing clock lets the newest picture be drawn, so a
    // test clock that stands still can hold it here.
    s.changed.wait(lock, [&s] { return s.read_done; });
    return std::move(s.pixels);
}

int WindowView::scale() const
{
    return state_->scale;
}

uint64_t WindowView::presented() const
{
    return state_->presented;
}

uint32_t WindowView::window_id() const
{
    return state_->window_id;
}

} // namespace sim
