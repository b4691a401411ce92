// libFuzzer harness for one BMP reader, chosen when it is built
// (BMP_FUZZ_READER_<name>). The input becomes a file in memory, read through
// its /proc/self/fd path, and is drawn into a freshly allocated image of
// exactly its size, so a write past the image is caught. Refusals come back
// through the exit hook instead of ending the process.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "GUI_BMPfile.h"
#include "GUI_Paint.h"

namespace {

struct Target {
    uint8_t (*read)(const char *, uint16_t, uint16_t);
    uint16_t width, height, rotate;
    uint8_t scale, mirror;
    uint16_t x, y; // where the picture goes
};

// Each reader draws into an image of the scale it suits, the one-bit reader
// into the demos' image; the odd sizes and rotations reach every clipping path.
#if defined(BMP_FUZZ_READER_mono)
constexpr Target kTarget = {GUI_ReadBmp, 128, 128, ROTATE_180, 2, MIRROR_NONE, 0, 0};
#elif defined(BMP_FUZZ_READER_gray4)
constexpr Target kTarget = {GUI_ReadBmp_4Gray, 37, 21, ROTATE_90, 4, MIRROR_HORIZONTAL, 3, 0};
#elif defined(BMP_FUZZ_READER_gray16)
constexpr Target kTarget = {GUI_ReadBmp_16Gray, 33, 19, ROTATE_270, 16, MIRROR_VERTICAL, 0, 5};
#elif defined(BMP_FUZZ_READER_c65k)
constexpr Target kTarget = {GUI_ReadBmp_65K, 23, 17, ROTATE_0, 65, MIRROR_ORIGIN, 65530, 2};
#elif defined(BMP_FUZZ_READER_seven)
constexpr Target kTarget = {GUI_ReadBmp_RGB_7Color, 41, 29, ROTATE_180, 16, MIRROR_NONE, 1, 1};
#else
#error "define BMP_FUZZ_READER_<mono|gray4|gray16|c65k|seven>"
#endif

int input_fd = -1;
char input_path[32];

void refused(int status)
{
    if (status != 1)
        std::abort();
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

    Paint_NewImage(nullptr, kTarget.width, kTarget.height, kTarget.rotate, BLACK);
    Paint_SetScale(kTarget.scale);
    Paint_SetMirroring(kTarget.mirror);
    const size_t bytes = static_cast<size_t>(Paint.WidthByte) * Paint.HeightByte;
    const std::unique_ptr<uint8_t[]> image(new uint8_t[bytes]());
    Paint_SelectImage(image.get());

    const uint8_t result = kTarget.read(input_path, kTarget.x, kTarget.y);
    if (result > 1)
        std::abort();
    Paint_SelectImage(nullptr);
    return 0;
}
