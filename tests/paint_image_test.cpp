// The image model: geometry, pixel addressing at every scale, rotation and
// mirroring, clearing and copying.
#include "GUI_Paint.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "canvas.h"

namespace {

// A change at one byte offset; the mask holds the bits that differ, which at the deeper scales can
// be more than one.
struct Bit {
    size_t byte;
    uint8_t mask;
};

// The bytes that differ between two images, as (offset, xor) pairs.
std::vector<Bit> changed(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    // The loop runs to the size of a, so both images must be equally long. The xor shows which
    // bits changed but not which way: 0xFF to 0xEF and back both give 0x10.
    std::vector<Bit> out;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i])
            out.push_back({i, static_cast<uint8_t>(a[i] ^ b[i])});
    return out;
}

// Needed to compare vectors of Bit in EXPECT_EQ.
bool operator==(const Bit &a, const Bit &b)
{
    return a.byte == b.byte && a.mask == b.mask;
}

// GoogleTest finds this by its name and argument type and uses it for failure messages; without it
// a Bit would be printed as raw bytes.
void PrintTo(const Bit &b, std::ostream *os)
{
    *os << "byte " << b.byte << " mask 0x" << std::hex << int(b.mask);
}

// Fixture that owns the drawing memory and reports what a call changed in it. The drawing
// functions work on the global Paint, so a test first calls make(), or binds memory of its own
// with Paint_NewImage().
class PaintImageTest : public ::testing::Test {
protected:
    // A bound image of w x h at the scale, made with the rotation.
    void make(uint16_t w, uint16_t h, uint16_t rotate, uint8_t scale = 2)
    {
        canvas.reset();
        canvas.emplace(w, h, scale, 0x00, rotate);
    }
    // Direct access, for preparing bytes before a draw or reading single ones after it.
    uint8_t *mem() { return canvas->data(); }
    // The image's bytes, after a check that nothing behind it was touched.
    std::vector<uint8_t> image()
    {
        // Done here so that each test that reads the image through this method also checks for
        // writes past its end.
        EXPECT_TRUE(canvas->guard_intact()) << "written past the image";
        return {canvas->data(), canvas->data() + canvas->size()};
    }
    // Draws one pixel and returns the bytes that differ. The whole image is compared, so a stray
    // write elsewhere shows up as an extra entry; an empty result means nothing changed.
    std::vector<Bit> set_one(uint16_t x, uint16_t y, uint16_t color)
    {
        const auto before = image();
        Paint_SetPixel(x, y, color);
        return changed(before, image());
    }

    // Optional, because its arguments differ per test and some tests need no canvas at all.
    std::optional<Canvas> canvas;
};

} // namespace

TEST_F(PaintImageTest, NewImageSetsEveryFieldAndLeavesTheMemory)
{
    // A nonzero fill, so that a clearing of the memory by Paint_NewImage() would be noticed.
    std::vector<uint8_t> mem(2048, 0x5C);
    Paint_NewImage(mem.data(), 128, 128, ROTATE_180, BLACK);
    EXPECT_EQ(Paint.Image, mem.data());
    EXPECT_EQ(Paint.Width, 128);
    EXPECT_EQ(Paint.Height, 128);
    EXPECT_EQ(Paint.WidthByte, 16);
    EXPECT_EQ(Paint.HeightByte, 128);
    EXPECT_EQ(Paint.Scale, 2);
    EXPECT_EQ(Paint.Mirror, MIRROR_NONE);
    EXPECT_EQ(Paint.Color, BLACK);
    EXPECT_EQ(Paint.Rotate, 180);
    for (size_t i = 0; i < 2048; i++)
        ASSERT_EQ(mem[i], 0x5C);
}

TEST_F(PaintImageTest, BytesPerRowAndSwappedSizes)
{
    struct Case {
        uint16_t w, h, rotate;
        uint16_t width, height, width_byte;
    };
    // Rows are rounded up to whole bytes: 100 pixels need 13. The row length follows the width
    // given, not the swapped one, so 200 x 100 turned by 90 is 100 wide but keeps 25 bytes a row.
    // The odd angle 45 swaps the sizes just as 90 and 270 do.
    for (const Case &c : {Case{100, 10, 0, 100, 10, 13}, Case{96, 10, 0, 96, 10, 12}, Case{1, 1, 0, 1, 1, 1},
                          Case{200, 100, 90, 100, 200, 25}, Case{200, 100, 270, 100, 200, 25},
                          Case{200, 100, 180, 200, 100, 25}, Case{200, 100, 45, 100, 200, 25}}) {
        // No memory is needed here, as only the fields are read.
        Paint_NewImage(nullptr, c.w, c.h, c.rotate, BLACK);
        EXPECT_EQ(Paint.Width, c.width) << c.w << "x" << c.h << " rotate " << c.rotate;
        EXPECT_EQ(Paint.Height, c.height);
        EXPECT_EQ(Paint.WidthByte, c.width_byte);
        EXPECT_EQ(Paint.HeightByte, c.h);
        EXPECT_EQ(Paint.Rotate, c.rotate);
    }
}

TEST_F(PaintImageTest, RotationAndMirroringAddressTheRightBit)
{
    struct Case {
        uint16_t w, h, rotate;
        uint8_t mirror;
        uint16_t x, y;
        Bit bit;
    };
    // At 90 degrees logical (x, y) lands on memory (w - 1 - y, x): (0, 0) of 200 x 100 is memory
    // (199, 0), byte 24, last bit. At 180 degrees (19, 9) is memory (108, 118), byte 13 of its row
    // with mask 0x80 >> 4 = 0x08. In the last case rotation and mirroring cancel out.
    const Case cases[] = {
        {200, 100, ROTATE_90, MIRROR_NONE, 0, 0, {24, 0x01}},
        {200, 100, ROTATE_90, MIRROR_NONE, 99, 199, {99 * 25, 0x80}},
        {200, 100, ROTATE_270, MIRROR_NONE, 0, 0, {99 * 25, 0x80}},
        {200, 100, ROTATE_270, MIRROR_NONE, 99, 199, {24, 0x01}},
        {128, 128, ROTATE_180, MIRROR_NONE, 0, 0, {127 * 16 + 15, 0x01}},
        {128, 128, ROTATE_180, MIRROR_NONE, 19, 9, {118 * 16 + 13, 0x08}},
        {128, 128, ROTATE_0, MIRROR_NONE, 0, 0, {0, 0x80}},
        {128, 128, ROTATE_0, MIRROR_HORIZONTAL, 0, 0, {15, 0x01}},
        {128, 128, ROTATE_0, MIRROR_VERTICAL, 0, 0, {127 * 16, 0x80}},
        {128, 128, ROTATE_0, MIRROR_ORIGIN, 0, 0, {127 * 16 + 15, 0x01}},
        {128, 128, ROTATE_180, MIRROR_ORIGIN, 0, 0, {0, 0x80}},
    };
    for (const Case &c : cases) {
        make(c.w, c.h, c.rotate);
        // Has to follow make(), because a new image starts without mirroring.
        Paint_SetMirroring(c.mirror);
        EXPECT_EQ(set_one(c.x, c.y, WHITE), std::vector<Bit>{c.bit})
            << c.w << "x" << c.h << " rotate " << c.rotate << " mirror " << int(c.mirror) << " at " << c.x << "," << c.y;
        // BLACK clears exactly that bit again.
        EXPECT_EQ(set_one(c.x, c.y, BLACK), std::vector<Bit>{c.bit});
    }
}

TEST_F(PaintImageTest, OutsideTheImageNothingIsWrittenAtAnyRotationOrMirroring)
{
    for (uint16_t rotate : {0, 90, 180, 270})
        for (uint8_t mirror = 0; mirror < 4; mirror++) {
            make(128, 128, rotate);
            Paint_SetMirroring(mirror);
            // 128 is the first coordinate outside; 65535 is the largest one there is, where
            // subtracting it from the size falls below zero.
            for (auto [x, y] : {std::pair<uint16_t, uint16_t>{128, 0}, {0, 128}, {128, 128}, {65535, 5}, {5, 65535}})
                EXPECT_TRUE(set_one(x, y, WHITE).empty()) << rotate << " " << int(mirror) << " " << x << "," << y;
        }
}

TEST_F(PaintImageTest, RotationChangedOnANonSquareImageStaysInside)
{
    make(16, 8, ROTATE_0); // logical 16 x 8
    Paint_SetRotate(ROTATE_90);
    // Logical (10, 2) maps to memory (16 - 2 - 1, 10): row 10 does not exist.
    EXPECT_TRUE(set_one(10, 2, WHITE).empty());
    // Row 3 of 2 bytes starts at byte 6; x 13 is in its second byte at bit 5 from the left, 0x80
    // >> 5 = 0x04.
    EXPECT_EQ(set_one(3, 2, WHITE), (std::vector<Bit>{{3 * 2 + 1, 0x04}})); // memory (13, 3)
}

TEST_F(PaintImageTest, InvalidSettingsAreIgnoredAndAnInvalidRotationDrawsNothing)
{
    // Paint_NewImage() stores the rotation unchecked, and the drawing then ignores the pixel.
    make(128, 128, 45);
    EXPECT_EQ(Paint.Rotate, 45);
    EXPECT_TRUE(set_one(1, 1, WHITE).empty());
    Paint_SetScale(3);
    Paint_SetMirroring(4);
    Paint_SetRotate(45);
    EXPECT_EQ(Paint.Scale, 2);
    EXPECT_EQ(Paint.Mirror, MIRROR_NONE);
    Paint_SetRotate(ROTATE_90);
    EXPECT_EQ(Paint.Rotate, 90);
    // A valid rotation makes the same image drawable again: (0, 0) goes to memory (127, 0), the
    // last bit of byte 15.
    EXPECT_EQ(set_one(0, 0, WHITE), (std::vector<Bit>{{15, 0x01}}));
}

TEST_F(PaintImageTest, ScalesChangeBytesPerRowButNotRows)
{
    make(128, 128, ROTATE_0);
    // A pixel takes 1, 2, 4 or 16 bits at scales 2, 4, 16 and 65, so 128 of them take 16, 32, 64
    // or 256 bytes. Going back to 2 at the end shows that the row length does not build on the
    // previous one. Nothing is drawn, as the canvas was made for scale 2.
    for (auto [scale, width_byte] : {std::pair<uint8_t, uint16_t>{4, 32}, {16, 64}, {65, 256}, {2, 16}}) {
        Paint_SetScale(scale);
        EXPECT_EQ(Paint.Scale, scale);
        EXPECT_EQ(Paint.WidthByte, width_byte);
        EXPECT_EQ(Paint.HeightByte, 128);
    }
}

TEST_F(PaintImageTest, DeeperScalesStoreTheirLevels)
{
    make(128, 128, ROTATE_0, 4);
    mem()[1] = 0xFF;
    // Four pixels share a byte, so pixel 5 is the second one of byte 1, bits 5 and 4. Only the low
    // two bits of the colour count: 6 becomes 2, stored as 0x20, and 0xFF turns into 0xEF.
    EXPECT_EQ(set_one(5, 0, 0x0006), (std::vector<Bit>{{1, 0xFF ^ ((0xFF & 0xCF) | 0x20)}}));
    EXPECT_EQ(mem()[1], (0xFF & 0xCF) | 0x20);

    make(128, 128, ROTATE_0, 16);
    mem()[1] = 0x70;
    // Two pixels share a byte; pixel 3 is the low half of byte 1. The colour 0x1A is cut to 0xA,
    // and the neighbour's 7 stays.
    Paint_SetPixel(3, 0, 0x001A);
    EXPECT_EQ(mem()[1], 0x7A);

    make(128, 128, ROTATE_0, 65);
    Paint_SetPixel(1, 0, 0xBEEF);
    Paint_SetPixel(0, 1, 0x1234);
    // Two bytes a pixel, high byte first; row 1 starts at byte 256.
    EXPECT_EQ(mem()[2], 0xBE);
    EXPECT_EQ(mem()[3], 0xEF);
    EXPECT_EQ(mem()[256], 0x12);
    EXPECT_EQ(mem()[257], 0x34);
}

TEST_F(PaintImageTest, ClearFillsExactlyTheImageAtEveryScale)
{
    struct Case {
        uint8_t scale;
        uint16_t color;
        size_t bytes;
        uint8_t even, odd; // expected bytes at even and odd offsets
    };
    // At scale 2 only the low byte of the colour is used, so 0x0100 clears to 0x00. Even and odd
    // offsets differ only at scale 65, where a pixel is two bytes.
    for (const Case &c : {Case{2, WHITE, 2048, 0xFF, 0xFF}, Case{2, 0x0100, 2048, 0x00, 0x00},
                          Case{4, 0x0002, 4096, 0x02, 0x02}, Case{16, 0x0005, 8192, 0x55, 0x55},
                          Case{65, 0xBEEF, 32768, 0xBE, 0xEF}}) {
        make(128, 128, ROTATE_90, c.scale);
        // Rotation and mirroring are both set to show that neither has an effect on a full clear.
        Paint_SetMirroring(MIRROR_ORIGIN);
        ASSERT_EQ(canvas->size(), c.bytes) << "scale " << int(c.scale);
        Paint_Clear(c.color);
        const std::vector<uint8_t> cleared = image();
        for (size_t i = 0; i < c.bytes; i++)
            ASSERT_EQ(cleared[i], i % 2 ? c.odd : c.even) << "scale " << int(c.scale) << " byte " << i;
    }
}

TEST_F(PaintImageTest, ClearWindowsIsHalfOpen)
{
    make(128, 128, ROTATE_0);
    // The end coordinates are left out: x 2 to 4 in row 3 only, bits 0x20, 0x10 and 0x08.
    Paint_ClearWindows(2, 3, 5, 4, WHITE);
    std::vector<uint8_t> expected(2048, 0);
    expected[3 * 16] = 0x38; // x 2, 3, 4 of row 3
    EXPECT_EQ(image(), expected);
    // An empty x range, an empty y range and a y range that ends before it starts: none of them
    // may draw.
    Paint_ClearWindows(5, 3, 5, 9, WHITE);
    Paint_ClearWindows(2, 4, 9, 4, WHITE);
    Paint_ClearWindows(2, 5, 9, 4, WHITE);
    EXPECT_EQ(image(), expected);
}

TEST_F(PaintImageTest, BitmapCopiesAreByteExact)
{
    make(16, 4, ROTATE_180); // 2 bytes x 4 rows; the copy ignores rotation
    // Three blocks of the image's 8 bytes, numbered 1 to 24 so that a copy from a wrong offset
    // cannot look right.
    std::vector<uint8_t> source(3 * 8);
    for (size_t i = 0; i < source.size(); i++)
        source[i] = static_cast<uint8_t>(i + 1);
    Paint_DrawBitMap(source.data());
    EXPECT_EQ(image(), std::vector<uint8_t>(source.begin(), source.begin() + 8));
    // Blocks count from 1, so block 2 begins at (2 - 1) * 8 = byte 8.
    Paint_DrawBitMap_Block(source.data(), 2);
    EXPECT_EQ(image(), std::vector<uint8_t>(source.begin() + 8, source.begin() + 16));
    Paint_DrawBitMap_Block(source.data(), 0); // would begin before the buffer
    // Block 0 is ignored, and the image keeps the bytes of block 2.
    EXPECT_EQ(image(), std::vector<uint8_t>(source.begin() + 8, source.begin() + 16));
}

TEST_F(PaintImageTest, NullImageIsNeverWritten)
{
    Paint_NewImage(nullptr, 128, 128, ROTATE_0, BLACK);
    Paint_SetPixel(0, 0, WHITE);
    Paint_Clear(WHITE);
    Paint_ClearWindows(0, 0, 10, 10, WHITE);
    // As large as a 128 x 128 image at scale 2, 16 x 128 bytes, so reading the source stays within
    // bounds.
    const uint8_t src[2048] = {};
    Paint_DrawBitMap(src);
    // Reaching here without a fault is the test: a write through the null
    // pointer would crash.
    EXPECT_EQ(Paint.Image, nullptr);
}
