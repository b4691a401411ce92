#include "GUI_BMPfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <exception>
#include <vector>

#include "GUI_Paint.h"

namespace {

GUI_BMP_ExitHook exit_hook = nullptr;
GUI_BMP_StopHook stop_hook = nullptr;

// The readers count columns, rows and row bytes in 16 bits.
constexpr uint32_t kLimit = 65535;
constexpr size_t kHeaderBytes = sizeof(BMPFILEHEADER) + sizeof(BMPINFOHEADER);
static_assert(sizeof(BMPFILEHEADER) == 14 && sizeof(BMPINFOHEADER) == 40 && sizeof(BMPRGBQUAD) == 4);

uint32_t ceil_div(uint32_t a, uint32_t b) { return a / b + (a % b ? 1 : 0); }
uint32_t round_up4(uint32_t n) { return n % 4 == 0 ? n : (n / 4 + 1) * 4; }

// The two colours of a one-bit picture, handed on 8 bits wide.
struct Colours {
    uint8_t set;
    uint8_t clear;
};

// Everything that sets one reader apart from the others.
struct Depth {
    uint16_t bits;            // the biBitCount accepted
    bool palette;             // reads the two palette entries behind the headers
    bool verbose;             // prints the depth line and, after reading, the size lines
    uint32_t (*pixel_bytes)(uint32_t w); // pixel bytes of a file row, before its fill
    uint32_t (*kept_bytes)(uint32_t w);  // bytes of a row of the temporary picture
    // Stores the first `got` bytes of a file row (fewer than a whole row when
    // the file ended) into a row of the temporary picture, which is all 0xFF.
    void (*keep)(const uint8_t *file_row, size_t got, uint8_t *row, size_t kept, uint32_t w);
    // The value drawn for column x of a row of the temporary picture.
    uint16_t (*value)(const uint8_t *row, uint32_t x, Colours c);
};

void keep_bytes(const uint8_t *file_row, size_t got, uint8_t *row, size_t kept, uint32_t)
{
    std::memcpy(row, file_row, std::min(got, kept));
}

uint8_t seven_colour_index(const uint8_t *bgr)
{
    static constexpr uint8_t table[7][3] = {
        {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x00, 0xFF, 0x00}, {0xFF, 0x00, 0x00},
        {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0x00, 0x80, 0xFF},
    };
    for (uint8_t i = 0; i < 7; i++)
        if (std::memcmp(bgr, table[i], 3) == 0)
            return i;
    return 0xFF;
}

// Only whole pixels are stored: a pixel cut by the end of the file keeps 0xFF.
void keep_seven_colours(const uint8_t *file_row, size_t got, uint8_t *row, size_t, uint32_t w)
{
    for (uint32_t i = 0; i < w && 3 * static_cast<size_t>(i) + 3 <= got; i++)
        row[i] = seven_colour_index(file_row + 3 * static_cast<size_t>(i));
}

uint8_t nibble(const uint8_t *row, uint32_t x)
{
    const uint8_t b = row[x / 2];
    return x % 2 == 0 ? static_cast<uint8_t>(b >> 4) : static_cast<uint8_t>(b & 0x0F);
}

const Depth kMono = {
    1, true, false,
    [](uint32_t w) { return ceil_div(w, 8); },
    [](uint32_t w) { return ceil_div(w, 8); },
    keep_bytes,
    [](const uint8_t *row, uint32_t x, Colours c) -> uint16_t {
        return ((row[x / 8] << (x % 8)) & 0x80) ? c.set : c.clear;
    },
};

const Depth kGray4 = {
    4, false, true,
    [](uint32_t w) { return ceil_div(w, 2); },
    [](uint32_t w) { return 2 * ceil_div(w, 4); },
    keep_bytes,
    [](const uint8_t *row, uint32_t x, Colours) -> uint16_t { return nibble(row, x) >> 2; },
};

const Depth kGray16 = {
    4, false, true,
    [](uint32_t w) { return ceil_div(w, 2); },
    [](uint32_t w) { return ceil_div(w, 2); },
    keep_bytes,
    [](const uint8_t *row, uint32_t x, Colours) -> uint16_t { return nibble(row, x); },
};

const Depth kColour65K = {
    16, false, true,
    [](uint32_t w) { return 2 * w; },
    [](uint32_t w) { return 2 * w; },
    keep_bytes,
    [](const uint8_t *row, uint32_t x, Colours) -> uint16_t {
        return static_cast<uint16_t>(row[2 * x + 1] << 8 | row[2 * x]);
    },
};

const Depth kSevenColour = {
    24, false, false,
    [](uint32_t w) { return 3 * w; },
    [](uint32_t w) { return w; },
    keep_seven_colours,
    [](const uint8_t *row, uint32_t x, Colours) -> uint16_t { return row[x]; },
};

using File = std::unique_ptr<FILE, int (*)(FILE *)>;

// A blocking open or read cut short by a signal: true when the program asks
// to stop (the reader then gives up quietly), false to make the call again.
bool stop_asked(bool &stopped)
{
    stopped = stop_hook && stop_hook();
    return stopped;
}

FILE *open_file(const char *path, bool &stopped)
{
    for (;;) {
        FILE *f = std::fopen(path, "rb");
        if (f || errno != EINTR || stop_asked(stopped))
            return f;
    }
}

// fread, taken up again after a signal unless the program asks to stop.
size_t read_bytes(void *buf, size_t n, FILE *f, bool &stopped)
{
    size_t got = 0;
    for (;;) {
        errno = 0;
        got += std::fread(static_cast<char *>(buf) + got, 1, n - got, f);
        if (got == n || !std::ferror(f) || errno != EINTR || stop_asked(stopped))
            return got;
        std::clearerr(f);
    }
}

// Why a read delivered less than it asked for.
int read_error(FILE *f)
{
    return ferror(f) && errno != 0 ? errno : 0;
}

void report_short_row(int err)
{
    std::fprintf(stderr, "get bmpdata:\r\n: %s\n", err ? std::strerror(err) : "unexpected end of file");
}

// The bytes the rest of the file can deliver from `offset` on, or SIZE_MAX
// when the file's size is not known in advance (a pipe, for instance).
size_t bytes_after(FILE *f, uint32_t offset)
{
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))
        return SIZE_MAX;
    return static_cast<uint64_t>(st.st_size) > offset ? static_cast<size_t>(st.st_size - offset) : 0;
}

// Decodes the file and draws it. Returns false with `why` filled when the file
// is refused, or with `stopped` set when the program asked to stop; by then
// everything it opened or allocated is released.
bool load(const Depth &d, const char *path, uint16_t Xstart, uint16_t Ystart, char *why, size_t why_size,
          bool &stopped)
{
    File f(open_file(path, stopped), &std::fclose);
    if (stopped)
        return false;
    if (!f) {
        std::snprintf(why, why_size, "%s", std::strerror(errno));
        return false;
    }

    uint8_t header[kHeaderBytes];
    const size_t header_got = read_bytes(header, sizeof header, f.get(), stopped);
    if (stopped)
        return false;
    if (header_got < sizeof header) {
        if (const int err = read_error(f.get()))
            std::snprintf(why, why_size, "%s", std::strerror(err));
        else
            std::snprintf(why, why_size, "file too short for its headers (%zu of %zu bytes)", header_got,
                          kHeaderBytes);
        return false;
    }
    BMPFILEHEADER file_header;
    BMPINFOHEADER info;
    std::memcpy(&file_header, header, sizeof file_header);
    std::memcpy(&info, header + sizeof file_header, sizeof info);
    const uint32_t w = info.biWidth;
    const uint32_t h = info.biHeight;

    std::printf("pixel = %d * %d\r\n", static_cast<int>(w), static_cast<int>(h));
    if (d.verbose)
        std::printf("biBitCount = %d\r\n", info.biBitCount);
    if (info.biBitCount != d.bits) {
        std::snprintf(why, why_size, "bit depth %u, this reader takes %u", info.biBitCount, d.bits);
        return false;
    }
    if (static_cast<int32_t>(h) < 0) {
        std::snprintf(why, why_size, "top-down picture (height %d) not supported", static_cast<int32_t>(h));
        return false;
    }
    if (w == 0 || h == 0) {
        std::snprintf(why, why_size, "empty picture (width %u, height %u)", w, h);
        return false;
    }
    if (w > kLimit || h > kLimit) {
        std::snprintf(why, why_size, "%s %u exceeds %u", w > kLimit ? "width" : "height", w > kLimit ? w : h,
                      kLimit);
        return false;
    }
    const uint32_t file_row_bytes = round_up4(d.pixel_bytes(w));
    if (file_row_bytes > kLimit) {
        std::snprintf(why, why_size, "rows of %u bytes exceed %u", file_row_bytes, kLimit);
        return false;
    }

    Colours colours = {0xFF, 0x00};
    if (d.palette) {
        BMPRGBQUAD palette[2];
        const size_t got = read_bytes(palette, sizeof palette, f.get(), stopped);
        if (stopped)
            return false;
        if (got < sizeof palette) {
            if (const int err = read_error(f.get()))
                std::snprintf(why, why_size, "%s", std::strerror(err));
            else
                std::snprintf(why, why_size, "file too short for its palette (%zu of %zu bytes)",
                              kHeaderBytes + got, kHeaderBytes + sizeof palette);
            return false;
        }
        if (palette[0].rgbBlue == 0xFF && palette[0].rgbGreen == 0xFF && palette[0].rgbRed == 0xFF)
            colours = {0x00, 0xFF};
    }

    const size_t kept = d.kept_bytes(w);
    try {
        // Row i of `rows` is file row i; rows the file never delivered are
        // not stored: they draw from `blank`, as bytes never read.
        std::vector<uint8_t> rows;
        const size_t available = bytes_after(f.get(), file_header.bOffset);
        if (available != SIZE_MAX) {
            const size_t fillable = available / file_row_bytes + (available % file_row_bytes ? 1 : 0);
            rows.reserve(std::min<size_t>(h, fillable) * kept);
        }
        const std::vector<uint8_t> blank(kept, 0xFF);
        std::vector<uint8_t> file_row(file_row_bytes);

        // Once the data has ended every later row reports too, for the same reason.
        bool ended = false;
        int err = 0;
        if (fseeko(f.get(), static_cast<off_t>(file_header.bOffset), SEEK_SET) != 0) {
            ended = true;
            err = errno;
        }
        for (uint32_t y = 0; y < h; y++) {
            size_t got = 0;
            if (!ended) {
                errno = 0;
                got = read_bytes(file_row.data(), file_row_bytes, f.get(), stopped);
                if (stopped)
                    return false;
            }
            if (got > 0) {
                rows.resize(rows.size() + kept, 0xFF);
                d.keep(file_row.data(), got, rows.data() + rows.size() - kept, kept, w);
            }
            if (got < file_row_bytes) {
                if (!ended)
                    err = read_error(f.get());
                ended = true;
                report_short_row(err);
            }
        }
        f.reset();

        if (d.verbose) {
            std::printf("bmpInfoHeader.biWidth = %d\r\n", static_cast<int>(w));
            std::printf("bmpInfoHeader.biHeight = %d\r\n", static_cast<int>(h));
        }

        // Columns past Paint.Width and rows past Paint.Height are never drawn.
        const size_t stored = rows.size() / kept;
        const uint32_t x_end = std::min<uint32_t>(w, Paint.Width + 1u);
        const uint32_t y_end = std::min<uint32_t>(h, Paint.Height + 1u);
        for (uint32_t y = 0; y < y_end; y++) {
            const uint32_t file_y = h - 1 - y;
            const uint8_t *row = file_y < stored ? rows.data() + file_y * kept : blank.data();
            for (uint32_t x = 0; x < x_end; x++)
                Paint_SetPixel(static_cast<uint16_t>(Xstart + x), static_cast<uint16_t>(Ystart + y),
                               d.value(row, x, colours));
        }
    } catch (const std::exception &) { // bad_alloc, or length_error on a 32-bit target
        std::snprintf(why, why_size, "no memory for a picture of %u x %u", w, h);
        return false;
    }
    return true;
}

uint8_t read_bmp(const Depth &d, const char *path, uint16_t Xstart, uint16_t Ystart)
{
    char why[160];
    bool stopped = false;
    if (load(d, path, Xstart, Ystart, why, sizeof why, stopped))
        return 0;
    if (!stopped)
        GUI_BMP_Fail(path, why);
    return 1;
}

} // namespace

extern "C" {

void GUI_BMP_SetExitHook(GUI_BMP_ExitHook hook)
{
    exit_hook = hook;
}

void GUI_BMP_SetStopHook(GUI_BMP_StopHook hook)
{
    stop_hook = hook;
}

void GUI_BMP_Fail(const char *path, const char *reason)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", path, reason);
    if (exit_hook)
        exit_hook(1);
    else
        std::exit(1);
}

uint8_t GUI_ReadBmp(const char *path, uint16_t Xstart, uint16_t Ystart)
{
    return read_bmp(kMono, path, Xstart, Ystart);
}

uint8_t GUI_ReadBmp_4Gray(const char *path, uint16_t Xstart, uint16_t Ystart)
{
    return read_bmp(kGray4, path, Xstart, Ystart);
}

uint8_t GUI_ReadBmp_16Gray(const char *path, uint16_t Xstart, uint16_t Ystart)
{
    return read_bmp(kGray16, path, Xstart, Ystart);
}

uint8_t GUI_ReadBmp_65K(const char *path, uint16_t Xstart, uint16_t Ystart)
{
    return read_bmp(kColour65K, path, Xstart, Ystart);
}

uint8_t GUI_ReadBmp_RGB_7Color(const char *path, uint16_t Xstart, uint16_t Ystart)
{
    return read_bmp(kSevenColour, path, Xstart, Ystart);
}

} // extern "C"
