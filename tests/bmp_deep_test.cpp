// The grey-scale and colour readers: decoding, row layout and short files.
#include "bmp_fixture.h"

using namespace bmptest;

namespace {

// The one-bit kind is left out because its result also depends on the palette.
const Kind kDeep[] = {Kind::Gray4, Kind::Gray16, Kind::Colour65K, Kind::Seven};

// 24-bit pixels drawn from the seven colours and one that matches none.
Pic seven_colour_pattern(uint16_t w, uint16_t h, uint32_t seed)
{
    // Bytes are in file order: blue, green, red. The first seven stand at the index the reader
    // must give for them; the eighth matches none, so it must decode to 0x00FF.
    static const uint8_t choices[8][3] = {{0, 0, 0},   {255, 255, 255}, {0, 255, 0},   {255, 0, 0},
                                          {0, 0, 255}, {0, 255, 255},   {0, 128, 255}, {1, 0, 0}};
    Pic p = pattern(w, h, 24, seed);
    // The pixel's own first random byte picks its colour, and is read before the copy overwrites
    // it. Rows hold no fill here, so stepping by three stays on pixel starts across rows.
    for (size_t i = 0; i + 2 < p.rows.size(); i += 3) {
        const uint8_t *c = choices[p.rows[i] % 8];
        std::copy(c, c + 3, p.rows.begin() + static_cast<long>(i));
    }
    return p;
}

// Random 24-bit values would hardly ever hit one of the seven colours, so that kind needs its own
// generator to exercise the matching.
Pic sample(Kind k, uint16_t w, uint16_t h, uint32_t seed)
{
    return k == Kind::Seven ? seven_colour_pattern(w, h, seed) : pattern(w, h, reader(k).bits, seed);
}

class DeepTest : public BmpTest {};

TEST_F(DeepTest, DrawsEveryWidthAndDropsTheFill)
{
    for (const Kind k : kDeep)
        for (const uint16_t w : {1, 5, 6, 8, 100, 128}) {
            const ReaderInfo &r = reader(k);
            SCOPED_TRACE(testing::Message() << r.name << ", width " << w);
            const Pic p = sample(k, w, 5, w);
            const std::string path = dir.file("deep.bmp");
            write_pic(path, p);
            set_fill(path, p, 0xA7);
            // The sixth canvas row lies below the five-row picture and must keep its 0x3C.
            Canvas c(128, 6, r.scale, 0x3C);
            const Console con = run(r.read, path);
            EXPECT_EQ(con.result, 0);
            EXPECT_EQ(con.out, lines_of(k, w, 5));
            EXPECT_EQ(con.err, "");
            expect_drawn(c, k, p);
        }
}

TEST_F(DeepTest, DecodesTheValuesOfTheirDepth)
{
    // The high nibble is the left pixel: 5, then 10. The four-level reader keeps the upper two
    // bits, so 5 >> 2 = 1 and 10 >> 2 = 2.
    write_pic(dir.file("4.bmp"), Pic{2, 1, 4, {0x5A}});
    Canvas g4(2, 1, 4);
    GUI_ReadBmp_4Gray(dir.file("4.bmp").c_str(), 0, 0);
    EXPECT_EQ(g4.at(0, 0), 1);
    EXPECT_EQ(g4.at(1, 0), 2);
    Canvas g16(2, 1, 16);
    GUI_ReadBmp_16Gray(dir.file("4.bmp").c_str(), 0, 0);
    EXPECT_EQ(g16.at(0, 0), 5);
    EXPECT_EQ(g16.at(1, 0), 10);

    // The low byte comes first, so 0x34, 0x12 is 0x1234.
    write_pic(dir.file("16.bmp"), Pic{3, 1, 16, {0x34, 0x12, 0xFF, 0x00, 0x00, 0x80}});
    Canvas c65(3, 1, 65);
    GUI_ReadBmp_65K(dir.file("16.bmp").c_str(), 0, 0);
    EXPECT_EQ(c65.at(0, 0), 0x1234);
    EXPECT_EQ(c65.at(1, 0), 0x00FF);
    EXPECT_EQ(c65.at(2, 0), 0x8000);

    // black, white, green, blue, red, yellow, orange, and (1, 0, 0): blue, green, red bytes.
    write_pic(dir.file("24.bmp"), Pic{8, 1, 24, {0, 0, 0, 255, 255, 255, 0, 255, 0, 255, 0, 0, 0, 0, 255, 0, 255, 255,
                                                 0, 128, 255, 1, 0, 0}});
    Canvas c7(8, 1, 65);
    GUI_ReadBmp_RGB_7Color(dir.file("24.bmp").c_str(), 0, 0);
    for (uint16_t x = 0; x < 7; x++)
        EXPECT_EQ(c7.at(x, 0), x);
    EXPECT_EQ(c7.at(7, 0), 0x00FF);
}

TEST_F(DeepTest, ShortPixelDataDrawsWhatNeverCameAsAByte0xFF)
{
    for (const Kind k : kDeep) {
        const ReaderInfo &r = reader(k);
        const uint16_t w = 7, h = 4;
        const uint32_t rb = file_row_bytes(w, r.bits);
        const Pic p = sample(k, w, h, 4);
        // One byte into a pixel, at a row start, and in the last row.
        for (const size_t data : {size_t{rb + 1}, size_t{2 * rb}, size_t{3 * rb + 4}}) {
            SCOPED_TRACE(testing::Message() << r.name << ", " << data << " bytes of pixel data");
            const std::string path = dir.file("cut.bmp");
            write_pic(path, p);
            // Byte 10 is the lowest byte of the pixel data offset. It is enough alone while the
            // offset stays below 256, as with the 118 of a 4-bit file.
            const size_t offset = read_file<Bytes>(path)[10];
            truncate_to(path, offset + data);
            Canvas c(8, 4, r.scale, 0x00);
            const Console con = run(r.read, path);
            EXPECT_EQ(con.result, 0);
            EXPECT_EQ(con.out, lines_of(k, w, h));
            // A row begun but not finished counts as short: with 16-byte rows and 17 bytes of
            // data, 17 / 16 = 1 row is whole and three lines are due. At 4 bits a row is 4 bytes,
            // so the last length, 16, is the whole file and no line is due.
            EXPECT_EQ(con.err, short_rows(h - data / rb));
            expect_drawn(c, k, as_read(p, data));
        }
    }
}

TEST_F(DeepTest, HalfAGreyFileDrawsItsUpperHalfInTheLightestLevel)
{
    const Pic p = pattern(128, 128, 4, 8);
    write_pic(dir.file("grey.bmp"), p);
    // 118 is 14 + 40 header bytes and 16 palette entries of 4; a row takes 64 bytes. Rows are
    // stored bottom first, so the 64 kept are the lower half.
    truncate_to(dir.file("grey.bmp"), 118 + 64 * 64);
    for (const Kind k : {Kind::Gray4, Kind::Gray16}) {
        Canvas c(128, 128, reader(k).scale);
        const Console con = run(reader(k).read, dir.file("grey.bmp"));
        EXPECT_EQ(con.out, "pixel = 128 * 128\r\nbiBitCount = 4\r\nbmpInfoHeader.biWidth = 128\r\n"
                           "bmpInfoHeader.biHeight = 128\r\n");
        EXPECT_EQ(con.err, short_rows(64));
        // A missing byte reads as 0xFF: nibble 15, or 15 >> 2 = 3 in four levels.
        const uint16_t lightest = k == Kind::Gray4 ? 3 : 15;
        // The odd column step meets both nibbles of a byte; rows 63 and 72 fall on either side of
        // the cut.
        for (uint32_t y = 0; y < 128; y += 9)
            for (uint32_t x = 0; x < 128; x += 7)
                EXPECT_EQ(c.at(x, y), y < 64 ? lightest : decoded(k, p, x, y)) << x << ", " << y;
    }
}

} // namespace
