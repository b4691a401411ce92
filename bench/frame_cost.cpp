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

struct Stage {
    const char *name;
    void (*setup)();
    void (*run)();
};

const Stage kStages[] = {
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
    for (const Stage &s : kStages) {
        s.setup();
        s.run();
        s.setup();
        CALLGRIND_TOGGLE_COLLECT;
        s.run();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(s.name);
    }
    std::fflush(stdout);
    dup2(out, STDOUT_FILENO);
    close(null);
    close(out);
    unlink(frame.path.c_str());
    rmdir(frame.dir.c_str());
    return 0;
}

// The stage name and instruction count of one dump.
bool read_dump(const std::string &file, std::string &name, std::string &count)
{
    std::ifstream in(file);
    const std::string trigger = "desc: Trigger: Client Request: ", summary = "summary: ";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(trigger, 0) == 0)
            name = line.substr(trigger.size());
        else if (line.rfind(summary, 0) == 0)
            count = line.substr(summary.size());
    }
    return !name.empty() && !count.empty();
}

std::string grouped(const std::string &digits)
{
    std::string out;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// Runs this program under callgrind and prints what each stage cost.
int count_stages()
{
    char dir[] = "/tmp/frame_cost.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        std::perror("bench_frame_cost: mkdtemp");
        return 1;
    }
    const std::string out = std::string(dir) + "/stage", log = std::string(dir) + "/valgrind.log";
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) < 0) {
        std::perror("bench_frame_cost: /proc/self/exe");
        return 1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string out_arg = "--callgrind-out-file=" + out, log_arg = "--log-file=" + log;
        execlp("valgrind", "valgrind", "--tool=callgrind", "--collect-atstart=no", out_arg.c_str(), log_arg.c_str(),
               self, static_cast<char *>(nullptr));
        std::perror("bench_frame_cost: valgrind (apt-get install valgrind)");
        _exit(127);
    }
    int status = 0;
    const bool ran = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    int result = 0;
    if (!ran) {
        std::fprintf(stderr, "bench_frame_cost: the run under callgrind failed; its log:\n");
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            std::fprintf(stderr, "  %s\n", line.c_str());
        result = 1;
    }
    for (size_t i = 1; ran && i <= std::size(kStages); i++) {
        std::string name, count;
        if (!read_dump(out + "." + std::to_string(i), name, count)) {
            std::fprintf(stderr, "bench_frame_cost: no count for stage %zu\n", i);
            result = 1;
            break;
        }
        std::printf("%-52s %10s instructions\n", name.c_str(), grouped(count).c_str());
    }
    for (size_t i = 0; i <= std::size(kStages); i++)
        unlink((i == 0 ? out : out + "." + std::to_string(i)).c_str());
    unlink(log.c_str());
    rmdir(dir);
    return result;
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
    return RUNNING_ON_VALGRIND ? run_stages() : count_stages();
}
