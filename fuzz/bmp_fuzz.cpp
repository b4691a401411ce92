// libFuzzer harness for one BMP reader, chosen when it is built
// (BMP_FUZZ_READER_<name>). The input becomes a file in memory, read through
// its /proc/self/fd path, and is drawn twice, each time into a freshly
// allocated image of exactly its size, so that a write past it is caught: the
// fastest way, and pixel by pixel through Paint_SetPixel, the reference. Both
// must give the same image and result. The image's layout comes from a table,
// picked by the input's last byte, so that every input meets every way of
// laying out a row. Refusals come back through the exit hook instead of ending
// the process.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "GUI_BMPfile.h"
#include "GUI_Paint.h"
#include "Paint_rows.h"

namespace {

struct Reader {
    uint8_t (*read)(const char *, uint16_t, uint16_t);
    uint8_t scale; // of the image it draws into
};

// Each reader draws into an image of the scale it suits.
#if defined(BMP_FUZZ_READER_mono)
constexpr Reader kReader = {GUI_ReadBmp, 2};
#elif defined(BMP_FUZZ_READER_gray4)
constexpr Reader kReader = {GUI_ReadBmp_4Gray, 4};
#elif defined(BMP_FUZZ_READER_gray16)
constexpr Reader kReader = {GUI_ReadBmp_16Gray, 16};
#elif defined(BMP_FUZZ_READER_c65k)
constexpr Reader kReader = {GUI_ReadBmp_65K, 65};
#elif defined(BMP_FUZZ_READER_seven)
constexpr Reader kReader = {GUI_ReadBmp_RGB_7Color, 16};
#else
#error "define BMP_FUZZ_READER_<mono|gray4|gray16|c65k|seven>"
#endif

// The image: its size, the rotation it is made with and the one set after
// (which keeps the logical size of the first), its mirroring, and where the
// picture goes. The odd sizes and offsets reach every clipping path.
struct Layout {
    uint16_t width, height, made, rotate;
    uint8_t mirror;
    uint16_t x, y;
};

constexpr Layout kLayouts[] = {
    {128, 128, ROTATE_180, ROTATE_180, MIRROR_NONE, 0, 0}, // the demos'
    {128, 128, ROTATE_0, ROTATE_0, MIRROR_NONE, 0, 0},
    {37, 21, ROTATE_90, ROTATE_90, MIRROR_HORIZONTAL, 3, 0},
    {33, 19, ROTATE_270, ROTATE_270, MIRROR_VERTICAL, 0, 5},
    {23, 17, ROTATE_0, ROTATE_0, MIRROR_ORIGIN, 65530, 2},
    {41, 29, ROTATE_180, ROTATE_180, MIRROR_NONE, 1, 1},
    {100, 40, ROTATE_0, ROTATE_0, MIRROR_HORIZONTAL, 7, 3},
    {129, 9, ROTATE_180, ROTATE_180, MIRROR_VERTICAL, 9, 65535},
    {40, 100, ROTATE_90, ROTATE_0, MIRROR_NONE, 0, 0},
    {100, 40, ROTATE_270, ROTATE_180, MIRROR_ORIGIN, 127, 1},
};

int input_fd = -1;
char input_path[32];

void refused(int status)
{
    if (status != 1)
        std::abort();
}

struct Drawn {
    std::unique_ptr<uint8_t[]> image;
    size_t bytes;
    uint8_t result;
};

Drawn draw(const Layout &l, paint::RowDrawing how)
{
    Paint_NewImage(nullptr, l.width, l.height, l.made, BLACK);
    Paint_SetScale(kReader.scale);
    Paint_SetRotate(l.rotate);
    Paint_SetMirroring(l.mirror);
    Drawn d;
    d.bytes = static_cast<size_t>(Paint.WidthByte) * Paint.HeightByte;
    d.image.reset(new uint8_t[d.bytes]);
    std::memset(d.image.get(), 0xA5, d.bytes);
    Paint_SelectImage(d.image.get());
    paint::set_row_drawing(how);
    d.result = kReader.read(input_path, l.x, l.y);
    paint::set_row_drawing(paint::RowDrawing::Fastest);
    Paint_SelectImage(nullptr);
    if (d.result > 1)
        std::abort();
    return d;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    input_fd = memfd_create("bmp-input", 0);
    if (input_fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    std::snprintf(input_path, sizeof input_path, "/proc/self/fd/%d", input_fd);
    GUI_BMP_SetExitHook(refused);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (ftruncate(input_fd, 0) != 0 || pwrite(input_fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    const Layout &l = kLayouts[size == 0 ? 0 : data[size - 1] % std::size(kLayouts)];
    const Drawn fast = draw(l, paint::RowDrawing::Fastest);
    const Drawn reference = draw(l, paint::RowDrawing::PixelByPixel);
    if (fast.result != reference.result || std::memcmp(fast.image.get(), reference.image.get(), fast.bytes) != 0) {
        std::fprintf(stderr, "the image drawn differs from the one drawn pixel by pixel\n");
        std::abort();
    }
    return 0;
}
