// The one-bit reader: geometry, palette rule, placement and short files.
#include "bmp_fixture.h"

using namespace bmptest;

namespace {

// The third byte of an entry is red and the fourth is the reserved one.
const BMPRGBQUAD kBlackFirst[2] = {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}};
const BMPRGBQUAD kWhiteFirst[2] = {{0xFF, 0xFF, 0xFF, 0}, {0, 0, 0, 0}};
const BMPRGBQUAD kWhiteFirstReserved[2] = {{0xFF, 0xFF, 0xFF, 0x12}, {0, 0, 0, 0}};
// One step short of white in a single channel: entry zero must be exactly white to turn the
// colours round, so this one draws like black first.
const BMPRGBQUAD kAlmostWhiteFirst[2] = {{0xFF, 0xFF, 0xFE, 0}, {0, 0, 0, 0}};

struct PaletteCase {
    const char *name;
    const BMPRGBQUAD *palette;
    bool white_first; // a set bit draws black
};

// The reserved byte takes no part in the comparison, which is why the third case behaves like the
// second.
const PaletteCase kPalettes[] = {
    {"black first", kBlackFirst, false},
    {"white first", kWhiteFirst, true},
    {"white first, reserved byte set", kWhiteFirstReserved, true},
    {"red 0xFE first", kAlmostWhiteFirst, false},
};

class MonoTest : public BmpTest {};

TEST_F(MonoTest, DrawsEveryWidthWithEachPaletteAndDropsTheFill)
{
    // Width 1 leaves three fill bytes a row, 100 also three (13 + 3), and 128 none (16). At 1, 5,
    // 6 and 100 the last pixel byte also carries random spare bits that must not be drawn.
    for (const uint16_t w : {1, 5, 6, 8, 100, 128})
        for (const auto &pc : kPalettes) {
            SCOPED_TRACE(testing::Message() << "width " << w << ", " << pc.name);
            const Pic p = pattern(w, 7, 1, w);
            const std::string path = dir.file("mono.bmp");
            write_pic(path, p, pc.palette);
            set_fill(path, p, 0xA7);
            // 0x3C holds both bit values, so a stray write outside the picture can show whichever
            // colour it has.
            Canvas c(128, 128, 2, 0x3C);
            const Console con = run(GUI_ReadBmp, path);
            EXPECT_EQ(con.result, 0);
            EXPECT_EQ(con.out, size_line(w, 7));
            EXPECT_EQ(con.err, "");
            expect_drawn(c, Kind::Mono, p, 0, 0, pc.white_first);
        }
}

TEST_F(MonoTest, SetBitsDrawBlackOrWhiteAsEntryZeroSays)
{
    // One row: a set pixel, then a clear one, on a mid-grey background.
    const Pic p{2, 1, 1, {0x80}};
    for (const auto &pc : kPalettes) {
        SCOPED_TRACE(pc.name);
        write_pic(dir.file("two.bmp"), p, pc.palette);
        // 0x55 is 01010101: its low six bits, 0x15, must survive beside the two pixels drawn.
        Canvas c(8, 1, 2, 0x55);
        ASSERT_EQ(run(GUI_ReadBmp, dir.file("two.bmp")).result, 0);
        EXPECT_EQ(c.at(0, 0), pc.white_first ? 0 : 1);
        EXPECT_EQ(c.at(1, 0), pc.white_first ? 1 : 0);
        EXPECT_EQ(c.data()[0] & 0x3F, 0x15); // pixels 2 to 7 untouched
    }
}

TEST_F(MonoTest, FillsTheDemoImageRotatedHalfATurn)
{
    const Pic p = pattern(128, 128, 1, 7);
    write_pic(dir.file("frame.bmp"), p);
    Canvas c(128, 128, 2, 0x00, ROTATE_180);
    const Console con = run(GUI_ReadBmp, dir.file("frame.bmp"));
    EXPECT_EQ(con.out, "pixel = 128 * 128\r\n");
    int wrong = 0;
    // expect_drawn takes memory and picture coordinates to run the same way, so the half turn is
    // checked here: picture pixel (x, y) must lie at memory (127 - x, 127 - y). Mismatches are
    // counted to give one failure instead of thousands.
    for (uint32_t y = 0; y < 128; y++)
        for (uint32_t x = 0; x < 128; x++)
            wrong += c.at(127 - x, 127 - y) != c.stored_form(decoded(Kind::Mono, p, x, y));
    EXPECT_EQ(wrong, 0);
    // The picture's top-left pixel is the last bit of the image.
    EXPECT_EQ(c.data()[2047] & 1, p.rows[0] >> 7);
}

TEST_F(MonoTest, PlacesThePictureAtItsOffsetAndDropsWhatFallsOutside)
{
    const Pic p = pattern(10, 6, 1, 3);
    write_pic(dir.file("small.bmp"), p);
    // At (120, 125) only 8 columns and 3 rows fit. At (65533, 65534) the 16-bit sum wraps: column
    // 3 lands on 65533 + 3 = 65536, which is 0, so the picture loses its first 3 columns and 2
    // rows and the rest shows in the corner.
    const struct {
        uint16_t xs, ys;
    } offsets[] = {{0, 0}, {3, 2}, {120, 125}, {65533, 65534}};
    for (const auto &o : offsets) {
        SCOPED_TRACE(testing::Message() << "at " << o.xs << ", " << o.ys);
        Canvas c(128, 128, 2, 0xC3);
        ASSERT_EQ(run(GUI_ReadBmp, dir.file("small.bmp"), o.xs, o.ys).result, 0);
        expect_drawn(c, Kind::Mono, p, o.xs, o.ys);
    }
}

TEST_F(MonoTest, PictureLargerThanTheImageIsClipped)
{
    const Pic p = pattern(40, 20, 1, 5);
    write_pic(dir.file("big.bmp"), p);
    for (const uint16_t rotate : {ROTATE_0, ROTATE_90}) {
        SCOPED_TRACE(rotate);
        Canvas c(16, 8, 2, 0x00, rotate);
        // The line gives the size in the file, not the part that fits.
        EXPECT_EQ(run(GUI_ReadBmp, dir.file("big.bmp")).out, "pixel = 40 * 20\r\n");
        // Logical 8 x 16: column x, row y of the picture at memory (15 - y, x).
        int wrong = 0;
        // Paint.Width and Paint.Height are the logical size, which a quarter turn swaps from 16 x
        // 8 to 8 x 16; the picture is larger than both.
        for (uint32_t y = 0; y < Paint.Height; y++)
            for (uint32_t x = 0; x < Paint.Width; x++) {
                const uint32_t mx = rotate == ROTATE_0 ? x : 15 - y, my = rotate == ROTATE_0 ? y : x;
                wrong += c.at(mx, my) != c.stored_form(decoded(Kind::Mono, p, x, y));
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(c.guard_intact());
    }
}

TEST_F(MonoTest, ShortPixelDataReportsEveryRowFromWhereItEnded)
{
    // Width 100: 13 pixel bytes and 3 fill bytes a row; 6 rows.
    const Pic p = pattern(100, 6, 1, 9);
    // Rows count from the bottom of the picture, as the file stores them. The last cut keeps all
    // 13 pixel bytes of the final row and loses only fill, so the picture is complete, yet that
    // row is still reported.
    const struct {
        const char *where;
        uint32_t row, byte; // first byte missing, in file order
    } cuts[] = {
        {"inside the first row", 0, 5}, {"inside a later row", 3, 7},
        {"at a row start", 4, 0},       {"in the last fill", 5, 14},
    };
    for (const auto &cut : cuts) {
        SCOPED_TRACE(cut.where);
        const std::string path = dir.file("cut.bmp");
        write_pic(path, p);
        // A file row is 16 bytes: row 3, byte 7 leaves 3 * 16 + 7 = 55 bytes of data.
        const size_t data = cut.row * 16 + cut.byte;
        // 62 is 14 + 40 header bytes and two palette entries of 4.
        truncate_to(path, 62 + data);
        Canvas c(128, 8, 2, 0x00);
        const Console con = run(GUI_ReadBmp, path);
        EXPECT_EQ(con.result, 0);
        EXPECT_EQ(con.out, "pixel = 100 * 6\r\n");
        // The row holding the first missing byte is reported along with the later ones: a cut in
        // row 3 gives 6 - 3 = 3 lines.
        EXPECT_EQ(con.err, short_rows(6 - cut.row));
        expect_drawn(c, Kind::Mono, as_read(p, data));
    }
}

TEST_F(MonoTest, UnreadRowsDrawInTheSetColourOfThePalette)
{
    // All bits are clear, so with white first a row that was read comes out white, and one filled
    // with 0xFF for want of data comes out black.
    const Pic p{8, 2, 1, {0x00, 0x00}};
    write_pic(dir.file("cut.bmp"), p, kWhiteFirst);
    truncate_to(dir.file("cut.bmp"), 62 + 4); // the bottom row only
    Canvas c(8, 2, 2, 0x5A);
    ASSERT_EQ(run(GUI_ReadBmp, dir.file("cut.bmp")).result, 0);
    EXPECT_EQ(c.data()[0], 0x00); // top row never read: set bits, black
    EXPECT_EQ(c.data()[1], 0xFF); // bottom row read: clear bits, white
}

TEST_F(MonoTest, ReadsThePixelDataFromTheOffsetInTheHeader)
{
    const Pic p = pattern(5, 3, 1, 11);
    const std::string path = dir.file("gap.bmp");
    write_pic(path, p);
    Bytes b = read_file<Bytes>(path);
    // Six bytes go between the palette and the pixels, moving the data from 62 to 68. A reader
    // that worked the position out from the header and palette sizes would draw these bytes as
    // pixels.
    b.insert(b.begin() + 62, {1, 2, 3, 4, 5, 6});
    write_file(path, b);
    patch(path, 10, 68, 4);
    Canvas c(8, 4, 2, 0x00);
    EXPECT_EQ(run(GUI_ReadBmp, path).err, "");
    expect_drawn(c, Kind::Mono, p);
}

// Gives the frame reader the signature that run() takes; the frame reader has no position, so both
// offsets are dropped.
uint8_t read_frame(const char *path, uint16_t, uint16_t)
{
    return GUI_ReadBmp_Frame128(path);
}

TEST_F(MonoTest, FrameReaderDrawsAFrameAsTheReaderDoesWithoutALine)
{
    for (const auto &pc : kPalettes) {
        SCOPED_TRACE(pc.name);
        write_pic(dir.file("1.bmp"), pattern(128, 128, 1, 13), pc.palette);
        // The readers are not told which image to draw into: they use the one currently bound. The
        // reference must therefore be drawn before the second canvas is made.
        Canvas want(128, 128, 2, 0x00, ROTATE_180);
        ASSERT_EQ(run(GUI_ReadBmp, dir.file("1.bmp")).result, 0);
        Canvas c(128, 128, 2, 0x00, ROTATE_180);
        const Console con = run(read_frame, dir.file("1.bmp"));
        EXPECT_EQ(con.result, 0);
        EXPECT_EQ(con.out, "");
        EXPECT_EQ(con.err, "");
        EXPECT_TRUE(std::equal(c.data(), c.data() + c.size(), want.data()));
    }
}

TEST_F(MonoTest, FrameReaderRefusesAnythingButAWhole128By128OneBitFrameBeforeDrawing)
{
    // A width of 127 still fills 16 bytes a row, so that file is as long as a proper frame and
    // only its header tells them apart. The cut case keeps 2047 of the 128 * 16 = 2048 bytes, the
    // smallest possible shortage.
    const struct {
        const char *what;
        Pic pic;
        size_t size; // 0: the whole file
        std::string why;
    } cases[] = {
        {"narrower", pattern(127, 128, 1), 0, "picture of 127 x 128, this reader takes 128 x 128"},
        {"taller", pattern(128, 129, 1), 0, "picture of 128 x 129, this reader takes 128 x 128"},
        {"deeper", pattern(128, 128, 4), 0, "bit depth 4, this reader takes 1"},
        {"cut in the last row", pattern(128, 128, 1), 62 + 2047, "pixel data ends early (2047 of 2048 bytes)"},
        {"headers only", pattern(128, 128, 1), 62, "no pixel data at offset 62"},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.what);
        const std::string path = dir.file("1.bmp");
        write_pic(path, cs.pic);
        if (cs.size)
            truncate_to(path, cs.size);
        Canvas c(128, 128, 2, 0x96, ROTATE_180);
        // The empty output means a refusal prints no size line, and the canvas must still be as it
        // was made. The check also resets the recorded exit status, so a case cannot pass on the
        // status left by the one before.
        expect_refusal(run(read_frame, path), c, "", path, cs.why);
    }
}

} // namespace
