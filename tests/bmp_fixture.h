// Small BMP files built in the tests with the project's writer, and an oracle
// of what each reader draws for a pixel of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BMP_writer.h"
#include "GUI_BMPfile.h"
#include "GUI_Paint.h"
#include "canvas.h"
#include "files.h"

namespace bmptest {

using Bytes = std::vector<uint8_t>;
using Reader = uint8_t (*)(const char *, uint16_t, uint16_t);

enum class Kind { Mono, Gray4, Gray16, Colour65K, Seven };

struct ReaderInfo {
    Kind kind;
    const char *name;
    Reader read;
    uint16_t bits;
    uint8_t scale; // the image scale the reader's values suit
};

inline const ReaderInfo kReaders[] = {
    {Kind::Mono, "GUI_ReadBmp", GUI_ReadBmp, 1, 2},
    {Kind::Gray4, "GUI_ReadBmp_4Gray", GUI_ReadBmp_4Gray, 4, 4},
    {Kind::Gray16, "GUI_ReadBmp_16Gray", GUI_ReadBmp_16Gray, 4, 16},
    {Kind::Colour65K, "GUI_ReadBmp_65K", GUI_ReadBmp_65K, 16, 65},
    // The seven-colour indices are seen whole at scale 65.
    {Kind::Seven, "GUI_ReadBmp_RGB_7Color", GUI_ReadBmp_RGB_7Color, 24, 65},
};

inline const ReaderInfo &reader(Kind k)
{
    for (const auto &r : kReaders)
        if (r.kind == k)
            return r;
    std::abort();
}

inline uint32_t pixel_bytes(uint32_t w, uint16_t bits) { return (w * bits + 7) / 8; }
inline uint32_t file_row_bytes(uint32_t w, uint16_t bits) { return (pixel_bytes(w, bits) + 3) / 4 * 4; }

// A temporary directory, removed with its contents.
class TempDir {
public:
    TempDir()
    {
        std::string t = (std::filesystem::temp_directory_path() / "bmp_test.XXXXXX").string();
        if (mkdtemp(t.data()) == nullptr)
            std::abort();
        path_ = t;
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

inline void write_file(const std::string &path, const Bytes &b)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
}

inline void patch(const std::string &path, size_t offset, uint32_t value, int bytes)
{
    Bytes b = read_file<Bytes>(path);
    for (int i = 0; i < bytes; i++)
        b.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
    write_file(path, b);
}

inline void truncate_to(const std::string &path, size_t size) { std::filesystem::resize_file(path, size); }

// A picture as the file holds it: rows top first, pixel bytes only.
struct Pic {
    uint16_t w, h, bits;
    Bytes rows;
    uint32_t stride() const { return pixel_bytes(w, bits); }
    uint8_t *row(uint32_t y) { return rows.data() + y * stride(); }
    const uint8_t *row(uint32_t y) const { return rows.data() + y * stride(); }
};

// Deterministic bytes that vary from pixel to pixel.
inline Pic pattern(uint16_t w, uint16_t h, uint16_t bits, uint32_t seed = 1)
{
    Pic p{w, h, bits, Bytes(static_cast<size_t>(pixel_bytes(w, bits)) * h)};
    for (auto &b : p.rows) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return p;
}

inline void write_pic(const std::string &path, const Pic &p, const BMPRGBQUAD *palette = nullptr)
{
    const BMP_PICTURE bp = {p.w, p.h, p.bits, p.rows.data(), p.stride(), palette};
    ASSERT_EQ(BMP_Write(path.c_str(), &bp), 0) << path;
}

// Overwrites the fill bytes of every file row, which the readers must drop.
inline void set_fill(const std::string &path, const Pic &p, uint8_t value)
{
    Bytes b = read_file<Bytes>(path);
    const uint32_t offset = b[10] | b[11] << 8;
    const uint32_t rb = file_row_bytes(p.w, p.bits);
    for (uint32_t y = 0; y < p.h; y++)
        for (uint32_t x = p.stride(); x < rb; x++)
            b.at(offset + y * rb + x) = value;
    write_file(path, b);
}

// The picture the reader sees when the file holds only `data` bytes of pixel
// data: bytes never read are 0xFF, seven-colour pixels never read match nothing.
inline Pic as_read(Pic p, size_t data)
{
    const uint32_t rb = file_row_bytes(p.w, p.bits);
    for (uint32_t fy = 0; fy < p.h; fy++) {
        uint8_t *row = p.row(p.h - 1 - fy);
        const size_t start = static_cast<size_t>(fy) * rb;
        const size_t got = data > start ? std::min<size_t>(data - start, rb) : 0;
        if (p.bits == 24) {
            for (uint32_t i = 0; i < p.w; i++)
                if (3 * i + 3 > got)
                    row[3 * i] = 0x01, row[3 * i + 1] = 0x00, row[3 * i + 2] = 0x00;
        } else {
            for (uint32_t i = static_cast<uint32_t>(std::min<size_t>(got, p.stride())); i < p.stride(); i++)
                row[i] = 0xFF;
        }
    }
    return p;
}

// What a reader hands to Paint_SetPixel for pixel (x, y) of the picture.
inline uint16_t decoded(Kind k, const Pic &p, uint32_t x, uint32_t y, bool white_first = false)
{
    const uint8_t *row = p.row(y);
    const auto nib = [&] { return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4; };
    switch (k) {
    case Kind::Mono: {
        const bool set = row[x / 8] & (0x80 >> (x % 8));
        return set != white_first ? 0x00FF : 0x0000;
    }
    case Kind::Gray4: return static_cast<uint16_t>(nib() >> 2);
    case Kind::Gray16: return static_cast<uint16_t>(nib());
    case Kind::Colour65K: return static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
    case Kind::Seven: {
        static const uint8_t colours[7][3] = {{0, 0, 0},    {255, 255, 255}, {0, 255, 0},  {255, 0, 0},
                                              {0, 0, 255}, {0, 255, 255},   {0, 128, 255}};
        for (uint16_t i = 0; i < 7; i++)
            if (row[3 * x] == colours[i][0] && row[3 * x + 1] == colours[i][1] && row[3 * x + 2] == colours[i][2])
                return i;
        return 0x00FF;
    }
    }
    return 0;
}

// Checks every pixel of a ROTATE_0 canvas: inside the picture drawn at
// (xs, ys) the decoded value, outside it what was there before.
inline void expect_drawn(Canvas &c, Kind k, const Pic &p, uint16_t xs = 0, uint16_t ys = 0, bool white_first = false)
{
    int wrong = 0;
    for (uint32_t y = 0; y < Paint.HeightMemory && wrong < 5; y++)
        for (uint32_t x = 0; x < Paint.WidthMemory && wrong < 5; x++) {
            const uint16_t px = static_cast<uint16_t>(x - xs), py = static_cast<uint16_t>(y - ys);
            const uint16_t want = px < p.w && py < p.h ? c.stored_form(decoded(k, p, px, py, white_first))
                                                       : c.at_before(x, y);
            if (c.at(x, y) != want) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << c.at(x, y) << ", expected " << want;
                wrong++;
            }
        }
    EXPECT_TRUE(c.guard_intact());
}

struct Console {
    std::string out, err;
    int result;
};

// Runs one reader call with standard output and error captured.
inline Console run(Reader r, const std::string &path, uint16_t xs = 0, uint16_t ys = 0)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int result = r(path.c_str(), xs, ys);
    std::string out = testing::internal::GetCapturedStdout();
    return {out, testing::internal::GetCapturedStderr(), result};
}

inline std::string size_line(uint32_t w, uint32_t h)
{
    return "pixel = " + std::to_string(static_cast<int>(w)) + " * " + std::to_string(static_cast<int>(h)) + "\r\n";
}

// The standard output of a reader that drew a w x h picture.
inline std::string lines_of(Kind k, uint32_t w, uint32_t h)
{
    std::string s = size_line(w, h);
    if (k == Kind::Gray4 || k == Kind::Gray16 || k == Kind::Colour65K)
        s += "biBitCount = " + std::to_string(reader(k).bits) + "\r\n" + "bmpInfoHeader.biWidth = " +
             std::to_string(w) + "\r\n" + "bmpInfoHeader.biHeight = " + std::to_string(h) + "\r\n";
    return s;
}

inline std::string short_rows(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; i++)
        s += "get bmpdata:\r\n: unexpected end of file\n";
    return s;
}

// A refusal returns through this hook instead of ending the test program.
inline int refused_status = -1;

// Checks a reader call that refused the file at `path` for `why`, after the
// lines `out`: result 1, the exit hook called with 1, nothing drawn.
inline void expect_refusal(const Console &con, const Canvas &c, const std::string &out, const std::string &path,
                           const std::string &why)
{
    EXPECT_EQ(con.result, 1);
    EXPECT_EQ(refused_status, 1);
    EXPECT_EQ(con.out, out);
    EXPECT_EQ(con.err, path + ": " + why + "\n");
    EXPECT_TRUE(c.unchanged());
    refused_status = -1;
}

class BmpTest : public testing::Test {
protected:
    void SetUp() override
    {
        refused_status = -1;
        GUI_BMP_SetExitHook([](int status) { refused_status = status; });
    }
    void TearDown() override { GUI_BMP_SetExitHook(nullptr); }
    TempDir dir;
};

} // namespace bmptest
