#include "GUI_BMPfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "BMP_input.h"
#include "GUI_Paint.h"
#include "Paint_rows.h"

namespace {

GUI_BMP_ExitHook exit_hook = nullptr;
GUI_BMP_StopHook stop_hook = nullptr;

// The readers count columns, rows and row bytes in 16 bits.
constexpr uint32_t kLimit = 65535;
constexpr size_t kHeaderBytes = sizeof(BMPFILEHEADER) + sizeof(BMPINFOHEADER);
static_assert(sizeof(BMPFILEHEADER) == 14 && sizeof(BMPINFOHEADER) == 40 && sizeof(BMPRGBQUAD) == 4);

uint32_t ceil_div(uint32_t a, uint32_t b) { return a / b + (a % b ? 1 : 0); }
uint32_t round_up4(uint32_t n) { return n % 4 == 0 ? n : (n / 4 + 1) * 4; }

// Everything that sets one reader apart from the others.
struct Depth {
    uint16_t bits;     // the biBitCount accepted
    bool palette;      // reads the two palette entries behind the headers
    bool verbose;      // prints the depth line and, after reading, the size lines
    bool quiet;        // prints nothing, and refuses pixel data that ends early
    uint16_t only_size; // 0, or the one width and height it takes
    uint32_t (*pixel_bytes)(uint32_t w); // pixel bytes of a file row, before its fill
    // Makes a file row, of which the first `got` bytes came, into what `value`
    // reads for columns 0 to columns - 1: bytes that never came read as 0xFF.
    void (*decode)(uint8_t *row, size_t got, size_t size, uint32_t columns);
    // The value drawn for column x; none for one bit a pixel, which is drawn
    // in the palette's two colours.
    paint::Value value;
};

void fill_unread(uint8_t *row, size_t got, size_t size, uint32_t)
{
    if (got < size)
        std::memset(row + got, 0xFF, size - got);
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

// In place, one index a pixel: index i is written only once bytes 3i to 3i + 2
// have been read. A pixel cut by the end of the file matches nothing.
void decode_seven_colours(uint8_t *row, size_t got, size_t, uint32_t columns)
{
    for (uint32_t i = 0; i < columns; i++)
        row[i] = 3 * static_cast<size_t>(i) + 3 <= got ? seven_colour_index(row + 3 * static_cast<size_t>(i)) : 0xFF;
}

uint8_t nibble(const uint8_t *row, uint32_t x)
{
    const uint8_t b = row[x / 2];
    return x % 2 == 0 ? static_cast<uint8_t>(b >> 4) : static_cast<uint8_t>(b & 0x0F);
}

uint32_t mono_bytes(uint32_t w) { return ceil_div(w, 8); }
uint32_t nibble_bytes(uint32_t w) { return ceil_div(w, 2); }

const Depth kMono = {1, true, false, false, 0, mono_bytes, fill_unread, nullptr};

const Depth kFrame128 = {1, true, false, true, 128, mono_bytes, fill_unread, nullptr};

const Depth kGray4 = {
    4, false, true, false, 0, nibble_bytes, fill_unread,
    [](const uint8_t *row, uint32_t x) -> uint16_t { return nibble(row, x) >> 2; },
};

const Depth kGray16 = {
    4, false, true, false, 0, nibble_bytes, fill_unread,
    [](const uint8_t *row, uint32_t x) -> uint16_t { return nibble(row, x); },
};

const Depth kColour65K = {
    16, false, true, false, 0, [](uint32_t w) { return 2 * w; }, fill_unread,
    [](const uint8_t *row, uint32_t x) -> uint16_t { return static_cast<uint16_t>(row[2 * x + 1] << 8 | row[2 * x]); },
};

const Depth kSevenColour = {
    24, false, false, false, 0, [](uint32_t w) { return 3 * w; }, decode_seven_colours,
    [](const uint8_t *row, uint32_t x) -> uint16_t { return row[x]; },
};

void report_short_row(int err)
{
    std::fprintf(stderr, "get bmpdata:\r\n: %s\n", err ? std::strerror(err) : "unexpected end of file");
}

// Done: the step did its part (headers read, picture drawn).
enum class Outcome { Done, Refused, Stopped };

// The reason of a refusal.
struct Why {
    char text[160];
    __attribute__((format(printf, 2, 3))) Outcome operator()(const char *format, ...)
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        return Outcome::Refused;
    }
};

// What the headers say.
struct Picture {
    uint32_t w = 0, h = 0;
    uint32_t row_bytes = 0; // of a file row, with its fill
    uint32_t offset = 0;    // of the pixel data
    uint16_t set = 0xFF, clear = 0x00; // the colours of a set and a clear bit, handed on 8 bits wide
    uint64_t data_bytes() const { return uint64_t{h} * row_bytes; }
};

// Reads and checks the headers and the palette, printing the reader's lines.
Outcome read_headers(const Depth &d, bmp::Input &in, Picture &pic, Why &why)
{
    uint8_t header[kHeaderBytes];
    const size_t header_got = in.read(header, sizeof header);
    if (in.stopped())
        return Outcome::Stopped;
    if (header_got < sizeof header) {
        if (in.error())
            return why("%s", std::strerror(in.error()));
        return why("file too short for its headers (%zu of %zu bytes)", header_got, kHeaderBytes);
    }
    BMPFILEHEADER file_header;
    BMPINFOHEADER info;
    std::memcpy(&file_header, header, sizeof file_header);
    std::memcpy(&info, header + sizeof file_header, sizeof info);
    const uint32_t w = info.biWidth;
    const uint32_t h = info.biHeight;

    if (!d.quiet)
        std::printf("pixel = %d * %d\r\n", static_cast<int>(w), static_cast<int>(h));
    if (d.verbose)
        std::printf("biBitCount = %d\r\n", info.biBitCount);
    if (info.biBitCount != d.bits)
        return why("bit depth %u, this reader takes %u", info.biBitCount, d.bits);
    if (static_cast<int32_t>(h) < 0)
        return why("top-down picture (height %d) not supported", static_cast<int32_t>(h));
    if (w == 0 || h == 0)
        return why("empty picture (width %u, height %u)", w, h);
    if (w > kLimit || h > kLimit)
        return why("%s %u exceeds %u", w > kLimit ? "width" : "height", w > kLimit ? w : h, kLimit);
    const uint32_t row_bytes = round_up4(d.pixel_bytes(w));
    if (row_bytes > kLimit)
        return why("rows of %u bytes exceed %u", row_bytes, kLimit);
    if (d.only_size != 0 && (w != d.only_size || h != d.only_size))
        return why("picture of %u x %u, this reader takes %u x %u", w, h, d.only_size, d.only_size);
    pic = {w, h, row_bytes, file_header.bOffset};

    if (d.palette) {
        BMPRGBQUAD palette[2];
        const size_t got = in.read(reinterpret_cast<uint8_t *>(palette), sizeof palette);
        if (in.stopped())
            return Outcome::Stopped;
        if (got < sizeof palette) {
            if (in.error())
                return why("%s", std::strerror(in.error()));
            return why("file too short for its palette (%zu of %zu bytes)", kHeaderBytes + got,
                       kHeaderBytes + sizeof palette);
        }
        if (palette[0].rgbBlue == 0xFF && palette[0].rgbGreen == 0xFF && palette[0].rgbRed == 0xFF)
            std::swap(pic.set, pic.clear);
    }
    return Outcome::Done;
}

// Reads the pixel data a row at a time and draws each row as it comes. A
// refusal here comes before anything is drawn, except in a quiet reader
// whose stream of unknown size ends early.
Outcome read_rows(const Depth &d, bmp::Input &in, const Picture &pic, uint16_t Xstart, uint16_t Ystart, Why &why)
{
    const auto no_pixel_data = [&] { return why("no pixel data at offset %u", pic.offset); };
    const auto ends_early = [&](uint64_t got) {
        return why("pixel data ends early (%llu of %llu bytes)", static_cast<unsigned long long>(got),
                   static_cast<unsigned long long>(pic.data_bytes()));
    };
    if (d.quiet) {
        const int64_t available = in.bytes_after(pic.offset);
        if (available > 0 && static_cast<uint64_t>(available) < pic.data_bytes())
            return ends_early(static_cast<uint64_t>(available));
    }

    std::vector<uint8_t> row(pic.row_bytes);
    // Once the data has ended every later row reports too, for the same reason.
    bool ended = false;
    int err = 0;
    switch (in.skip_to(pic.offset)) {
    case bmp::Input::Skip::Done:
        break;
    case bmp::Input::Skip::Behind:
        return why("data offset %u lies inside the headers, and the stream cannot seek back", pic.offset);
    case bmp::Input::Skip::Short:
        if (in.stopped())
            return Outcome::Stopped;
        if (in.error() == 0)
            return no_pixel_data();
        ended = true;
        err = in.error();
        break;
    }

    // Columns past Paint.Width and rows past Paint.Height are never drawn.
    // Each pixel lands on a pixel of its own, so drawing the rows in file
    // order, bottom first, gives the picture drawn top first.
    const uint32_t x_end = std::min<uint32_t>(pic.w, Paint.Width + 1u);
    const uint32_t y_end = std::min<uint32_t>(pic.h, Paint.Height + 1u);
    const paint::Rows rows(Xstart, x_end);
    // `row` holds a decoded row that never came, as every later one decodes.
    bool blank = false;
    for (uint32_t file_y = 0; file_y < pic.h; file_y++) {
        size_t got = 0;
        if (!ended) {
            got = in.read(row.data(), row.size());
            if (in.stopped())
                return Outcome::Stopped;
            if (got < row.size()) {
                if (file_y == 0 && got == 0 && in.error() == 0)
                    return no_pixel_data();
                ended = true;
                err = in.error();
            }
            blank = blank && got == 0;
        }
        if (got < row.size()) {
            if (d.quiet)
                return ends_early(uint64_t{file_y} * pic.row_bytes + got);
            report_short_row(err);
        }
        const uint32_t y = pic.h - 1 - file_y;
        if (y >= y_end)
            continue;
        if (!blank) {
            d.decode(row.data(), got, row.size(), x_end);
            blank = got == 0;
        }
        const auto Ypoint = static_cast<uint16_t>(Ystart + y);
        if (d.value)
            rows.draw_values(Ypoint, row.data(), d.value);
        else
            rows.draw_bits(Ypoint, row.data(), pic.set, pic.clear);
    }

    if (d.verbose) {
        std::printf("bmpInfoHeader.biWidth = %d\r\n", static_cast<int>(pic.w));
        std::printf("bmpInfoHeader.biHeight = %d\r\n", static_cast<int>(pic.h));
    }
    return Outcome::Done;
}

// When it refuses the file, `why` says why; by then, as after a stop,
// everything it opened or allocated is released.
Outcome load(const Depth &d, const char *path, uint16_t Xstart, uint16_t Ystart, Why &why)
{
    bmp::Input in(stop_hook);
    if (!in.open(path))
        return in.stopped() ? Outcome::Stopped : why("%s", std::strerror(errno));
    Picture pic;
    const Outcome headers = read_headers(d, in, pic, why);
    return headers == Outcome::Done ? read_rows(d, in, pic, Xstart, Ystart, why) : headers;
}

uint8_t read_bmp(const Depth &d, const char *path, uint16_t Xstart, uint16_t Ystart)
{
    Why why;
    Outcome outcome;
    try {
        outcome = load(d, path, Xstart, Ystart, why);
    } catch (const std::bad_alloc &) {
        outcome = why("no memory for a row of the picture");
    }
    if (outcome == Outcome::Done)
        return 0;
    if (outcome == Outcome::Refused)
        GUI_BMP_Fail(path, why.text);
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

uint8_t GUI_ReadBmp_Frame128(const char *path)
{
    return read_bmp(kFrame128, path, 0, 0);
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
