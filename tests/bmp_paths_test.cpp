// The readers draw a row at a time, whole bytes where the image allows; the
// reference is Paint_SetPixel for every pixel. Both must leave the same image,
// the same lines and the same result for every file and every image layout.
#include <fcntl.h>
#include <unistd.h>

#include "Paint_rows.h"
#include "bmp_fixture.h"

using namespace bmptest;

namespace {

// The bound image: its size, the rotation it was made with and the one set
// afterwards (which keeps the logical size of the first), and its mirroring.
struct Layout {
    uint16_t w, h, made, rotate;
    uint8_t mirror;
};

std::vector<Layout> layouts()
{
    std::vector<Layout> out;
    for (const auto &[w, h] : {std::pair<uint16_t, uint16_t>{128, 128}, {100, 40}})
        for (const uint16_t r : {ROTATE_0, ROTATE_90, ROTATE_180, ROTATE_270})
            for (uint8_t m = MIRROR_NONE; m <= MIRROR_ORIGIN; m++)
                out.push_back({w, h, r, r, m});
    // A rotation set afterwards leaves the logical size narrower or wider
    // than the stored image.
    for (uint8_t m = MIRROR_NONE; m <= MIRROR_ORIGIN; m++) {
        out.push_back({100, 40, ROTATE_90, ROTATE_0, m});
        out.push_back({40, 100, ROTATE_270, ROTATE_180, m});
    }
    return out;
}

struct At {
    uint16_t x, y;
};
// From the corner, off a byte boundary, on one, at the last column, and
// beyond: past the image, and wrapping past 65535 back into it.
const At kOffsets[] = {{0, 0}, {1, 7}, {7, 1}, {8, 8}, {127, 127}, {3, 200}, {200, 3}, {65535, 65534}, {65529, 0}};

const uint16_t kWidths[] = {1, 7, 8, 9, 100, 128, 129};

const BMPRGBQUAD kBlackFirst[2] = {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}};
const BMPRGBQUAD kWhiteFirst[2] = {{0xFF, 0xFF, 0xFF, 0}, {0, 0, 0, 0}};

// Standard output and error sent to /dev/null while it lives.
class Silence {
public:
    Silence()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        out_ = dup(1);
        err_ = dup(2);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    ~Silence()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(out_, 1);
        dup2(err_, 2);
        close(out_);
        close(err_);
    }
    Silence(const Silence &) = delete;
    Silence &operator=(const Silence &) = delete;

private:
    int out_, err_;
};

struct Drawn {
    Bytes image;
    Console console;
};

class PathsTest : public BmpTest {
protected:
    void TearDown() override
    {
        paint::set_row_drawing(paint::RowDrawing::Fastest);
        BmpTest::TearDown();
    }

    // Reads `path` into a fresh image laid out as `l`, of which the bytes are
    // 0xA5 (both bit values, so a byte written whole where it should not be
    // shows), followed by more such bytes that must stay as they are: a
    // column or row wrongly taken for one inside the image lands there.
    static Drawn draw(Reader read, const std::string &path, uint8_t scale, const Layout &l, At at,
                      paint::RowDrawing how, bool capture)
    {
        Paint_NewImage(nullptr, l.w, l.h, l.made, BLACK);
        Paint_SetScale(scale);
        Paint_SetRotate(l.rotate);
        Paint_SetMirroring(l.mirror);
        Drawn d;
        d.image.assign(static_cast<size_t>(Paint.WidthByte) * Paint.HeightByte + 16 * 1024, 0xA5);
        Paint_SelectImage(d.image.data());
        paint::set_row_drawing(how);
        if (capture) {
            d.console = run(read, path, at.x, at.y);
        } else {
            Silence quiet;
            d.console.result = read(path.c_str(), at.x, at.y);
        }
        paint::set_row_drawing(paint::RowDrawing::Fastest);
        Paint_SelectImage(nullptr);
        return d;
    }

    // Both ways over every layout and offset; the lines are compared at the first.
    void expect_same(Reader read, const std::string &path, uint8_t scale)
    {
        bool first = true;
        for (const Layout &l : layouts())
            for (const At at : kOffsets) {
                SCOPED_TRACE(testing::Message() << "image " << l.w << " x " << l.h << " made at " << l.made
                                                << ", rotation " << l.rotate << ", mirror " << int{l.mirror}
                                                << ", at " << at.x << ", " << at.y);
                const Drawn ref = draw(read, path, scale, l, at, paint::RowDrawing::PixelByPixel, first);
                const Drawn fast = draw(read, path, scale, l, at, paint::RowDrawing::Fastest, first);
                EXPECT_EQ(fast.console.result, ref.console.result);
                if (first) {
                    EXPECT_EQ(fast.console.out, ref.console.out);
                    EXPECT_EQ(fast.console.err, ref.console.err);
                }
                ASSERT_EQ(fast.image, ref.image);
                first = false;
            }
    }

    // The file of `p`, whole or cut inside its pixel data.
    std::string file(const Pic &p, const BMPRGBQUAD *palette, size_t cut_rows_of_16ths)
    {
        const std::string path = dir.file("pic.bmp");
        write_pic(path, p, palette);
        set_fill(path, p, 0x5A);
        if (cut_rows_of_16ths > 0) {
            const size_t offset = read_file<Bytes>(path)[10];
            truncate_to(path, offset + file_row_bytes(p.w, p.bits) * cut_rows_of_16ths / 16);
        }
        return path;
    }
};

// Whole files, files cut in the middle of a row, and at the start of one.
const size_t kCuts[] = {0, 40, 48};

TEST_F(PathsTest, OneBitFilesOverEveryWidthPaletteLayoutAndCut)
{
    for (const uint16_t w : kWidths)
        for (const BMPRGBQUAD *palette : {kBlackFirst, kWhiteFirst})
            for (const size_t cut : kCuts) {
                SCOPED_TRACE(testing::Message() << "width " << w << (palette == kWhiteFirst ? ", white first" : "")
                                                << ", cut " << cut);
                const std::string path = file(pattern(w, 5, 1, w + cut), palette, cut);
                expect_same(GUI_ReadBmp, path, 2);
            }
}

TEST_F(PathsTest, DeeperFilesAndOtherScales)
{
    // Each reader into the image scale it suits, and the one-bit reader into
    // deeper images, whose pixels are stored one at a time.
    const struct {
        Kind k;
        uint8_t scale;
    } cases[] = {
        {Kind::Gray4, 4},  {Kind::Gray16, 16}, {Kind::Colour65K, 65}, {Kind::Seven, 16},
        {Kind::Gray16, 2}, {Kind::Mono, 4},    {Kind::Mono, 65},
    };
    for (const auto &cs : cases)
        for (const uint16_t w : {uint16_t{7}, uint16_t{129}})
            for (const size_t cut : kCuts) {
                const ReaderInfo &r = reader(cs.k);
                SCOPED_TRACE(testing::Message() << r.name << " at scale " << int{cs.scale} << ", width " << w
                                                << ", cut " << cut);
                const std::string path = file(pattern(w, 4, r.bits, w), nullptr, cut);
                expect_same(r.read, path, cs.scale);
            }
}

TEST_F(PathsTest, PicturesTallerAndWiderThanTheImage)
{
    for (const uint16_t w : {uint16_t{9}, uint16_t{129}}) {
        SCOPED_TRACE(w);
        expect_same(GUI_ReadBmp, file(pattern(w, 130, 1, 3), nullptr, 0), 2);
    }
}

} // namespace
