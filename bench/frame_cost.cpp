// Instructions a frame costs on the host, stage by stage, counted by callgrind
// (build Release for the figures):
//   build/bench/bench_frame_cost
//       runs itself under valgrind and prints one line per stage
//   valgrind --tool=callgrind --collect-atstart=no build/bench/bench_frame_cost
//       the same run, leaving one callgrind.out file per stage for callgrind_annotate
// Every stage runs once uncounted first, so that what is counted is a frame of
// a program already running (library symbols bound, the C library warm). The
// file system's own work is done in the kernel, which callgrind does not see.
// The panel is the simulated board's, in virtual time, with nothing watching
// it (no trace, no view), as `main ostrelbadapple` runs in the tests.
//
// A stage is a name, what it needs set up before each run (not counted) and
// what it does (counted): add one to kStages.
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <vector>

#include "BMP_writer.h"
#include "DEV_Config.h"
#include "GUI_BMPfile.h"
#include "GUI_Paint.h"
#include "OLED_Ostrel.h"
#include "Paint_rows.h"
#include "board.h"
#include "callgrind_stages.h"
#include "sim_start.h"

namespace {

// What the stages share: a 128 x 128 one-bit frame file and the demos' image.
struct Frame {
    std::string dir, path;
    uint8_t image[128 / 8 * 128];
} frame;

bool write_frame()
{
    char dir[] = "/tmp/frame_cost.XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return false;
    frame.dir = dir;
    frame.path = frame.dir + "/1.bmp";
    uint8_t pixels[2048];
    uint32_t seed = 1;
    for (uint8_t &b : pixels) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return BMP_WriteFrame128(frame.path.c_str(), pixels) == 0;
}

void bind_image(uint16_t rotate, paint::RowDrawing how)
{
    Paint_NewImage(frame.image, 128, 128, rotate, BLACK);
    Paint_SelectImage(frame.image);
    paint::set_row_drawing(how);
}

void read_frame()
{
    GUI_ReadBmp(frame.path.c_str(), 0, 0);
}

// The demos' image bound and the panel started, once.
void bind_panel()
{
    bind_image(ROTATE_180, paint::RowDrawing::Fastest);
    static const bool started = start_simulated_panel(100000);
    if (!started) {
        std::fprintf(stderr, "bench_frame_cost: the simulated board did not start\n");
        std::exit(1);
    }
}

// The picture sent a byte a write, as the playback demo does: 2305 writes.
void send_frame()
{
    OLED_Ostrel_Display(frame.image);
}

// The pause after it, at which the picture settles.
void settle()
{
    DEV_Delay_ms(24);
}

void play_frame()
{
    read_frame();
    send_frame();
    settle();
    Paint_Clear(BLACK);
}

const bench::Stage kStages[] = {
    {"read+draw, rotation 180 (the demos)", [] { bind_image(ROTATE_180, paint::RowDrawing::Fastest); },
     read_frame},
    {"read+draw, rotation 0", [] { bind_image(ROTATE_0, paint::RowDrawing::Fastest); }, read_frame},
    {"read+draw, rotation 180, pixel by pixel (reference)",
     [] { bind_image(ROTATE_180, paint::RowDrawing::PixelByPixel); }, read_frame},
    {"clear", [] { bind_image(ROTATE_180, paint::RowDrawing::Fastest); }, [] { Paint_Clear(BLACK); }},
    {"send, a byte a write", bind_panel, send_frame},
    {"settle, nothing watching",
     [] {
         bind_panel();
         send_frame();
     },
     settle},
    {"glass of the settled picture, for an output",
     [] {
         bind_panel();
         send_frame();
     },
     [] { sim::Board::instance().module().chip().glass(); }},
    {"frame: read+draw, send, settle, clear", bind_panel, play_frame},
};

// Under callgrind: each stage counted alone, in a dump named after it.
int run_stages()
{
    if (!write_frame()) {
        std::perror("bench_frame_cost: writing the frame");
        return 1;
    }
    // The readers' lines would be counted noise on the terminal.
    std::fflush(stdout);
    const int out = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    bench::count_each(kStages, std::size(kStages));
    std::fflush(stdout);
    dup2(out, STDOUT_FILENO);
    close(null);
    close(out);
    unlink(frame.path.c_str());
    rmdir(frame.dir.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0;
        std::fprintf(help ? stdout : stderr,
                     "usage: %s\nprints the instructions each stage of a frame costs, counted by callgrind\n",
                     argv[0]);
        return help ? 0 : 2;
    }
    return RUNNING_ON_VALGRIND ? run_stages() : bench::run_under_callgrind("bench_frame_cost", std::size(kStages));
}
