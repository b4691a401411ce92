// The BMP writer: the bytes it writes, round trips through the readers, and
// its errors.
#include <sys/stat.h>

#include <cerrno>

#include "bmp_fixture.h"

using namespace bmptest;

namespace {

// Checks the BMP writer in three ways: against bytes worked out by hand, by reading its files back
// through the readers, and by making it fail. Each test has a directory to write into, and the
// tests of failure and replacement list it afterwards, so that a temporary or half-written file
// left behind shows up.
class WriterTest : public BmpTest {
protected:
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted to compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(WriterTest, WritesAOneBitFileBottomUpWithBlackAndWhite)
{
    // The rows are 10101 and 01010 in the top five bits. Each is padded from 1 byte to 4 in the
    // file, which makes 62 + 2 * 4 = 70 bytes.
    const Pic p{5, 2, 1, {0xA8, 0x50}};
    write_pic(dir.file("a.bmp"), p);
    const Bytes want = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,                  // file header
        40, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 8, 0, 0, 0, // info header
        0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0,                                     // black, white
        0x50, 0, 0, 0, 0xA8, 0, 0, 0,                                        // bottom row first
    };
    EXPECT_EQ(read_file<Bytes>(dir.file("a.bmp")), want);
}

TEST_F(WriterTest, PaletteAndRowSizesFollowTheDepth)
{
    // The offset is 54 plus 4 bytes for each palette entry: 2 at one bit, 16 at four bits, none
    // above. Five pixels take 1, 3, 10 and 15 bytes, rounded up to a multiple of 4.
    const struct {
        uint16_t bits;
        size_t offset, row_bytes;
    } cases[] = {{1, 62, 4}, {4, 118, 4}, {16, 54, 12}, {24, 54, 16}};
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.bits);
        write_pic(dir.file("d.bmp"), pattern(5, 3, cs.bits));
        const Bytes b = read_file<Bytes>(dir.file("d.bmp"));
        ASSERT_EQ(b.size(), cs.offset + 3 * cs.row_bytes);
        EXPECT_EQ(b[10], cs.offset);
        EXPECT_EQ(b[28], cs.bits);
        if (cs.bits == 4) { // a ramp of greys from black to white
            // Sixteen greys in steps of 17 reach exactly 255 at the last entry (17 * 15). Each
            // entry is blue, green, red and a zero byte.
            for (size_t i = 0; i < 16; i++)
                EXPECT_EQ(Bytes(b.begin() + 54 + 4 * i, b.begin() + 58 + 4 * i),
                          (Bytes{uint8_t(17 * i), uint8_t(17 * i), uint8_t(17 * i), 0}));
        }
    }
}

TEST_F(WriterTest, ImagesOfEveryScaleReadBackExactly)
{
    const struct {
        uint8_t scale;
        Reader read;
    } cases[] = {{2, GUI_ReadBmp}, {4, GUI_ReadBmp_4Gray}, {16, GUI_ReadBmp_16Gray}, {65, GUI_ReadBmp_65K}};
    for (const auto &cs : cases)
        for (const uint16_t w : {1, 5, 6, 8, 100, 128}) {
            SCOPED_TRACE(testing::Message() << "scale " << int(cs.scale) << ", width " << w);
            // Gives 4 * w bytes a row, enough to fill the canvas at every scale, as the largest
            // takes 2 bytes a pixel.
            const Pic src = pattern(static_cast<uint16_t>(w * 4), 6, 8, w); // any bytes will do
            Canvas drawn(w, 6, cs.scale);
            std::copy_n(src.rows.begin(), drawn.size(), drawn.data());
            ASSERT_EQ(BMP_WritePaint(dir.file("i.bmp").c_str()), 0);
            // Compared pixel by pixel and not as bytes: at width 5, for example, the random bits
            // after the last pixel of a row are not part of the picture.
            std::vector<uint16_t> want;
            for (uint32_t y = 0; y < 6; y++)
                for (uint32_t x = 0; x < w; x++)
                    want.push_back(drawn.at(x, y));

            Canvas back(w, 6, cs.scale, 0x00);
            EXPECT_EQ(run(cs.read, dir.file("i.bmp")).err, "");
            std::vector<uint16_t> got;
            for (uint32_t y = 0; y < 6; y++)
                for (uint32_t x = 0; x < w; x++)
                    got.push_back(back.at(x, y));
            EXPECT_EQ(got, want);
        }
}

TEST_F(WriterTest, FrameReadsBackIntoTheSameBytes)
{
    const Pic frame = pattern(128, 128, 1, 42);
    ASSERT_EQ(BMP_WriteFrame128(dir.file("1.bmp").c_str(), frame.rows.data()), 0);
    EXPECT_EQ(read_file<Bytes>(dir.file("1.bmp")).size(), 2110u);
    Canvas c(128, 128, 2, 0x00);
    EXPECT_EQ(run(GUI_ReadBmp, dir.file("1.bmp")).out, "pixel = 128 * 128\r\n");
    // Bytes can be compared here, because 128 pixels fill 16 bytes exactly and leave no spare
    // bits.
    EXPECT_TRUE(std::equal(frame.rows.begin(), frame.rows.end(), c.data()));
}

TEST_F(WriterTest, RefusesWhatItCannotWrite)
{
    const uint8_t px[4] = {};
    const std::string path = dir.file("x.bmp");
    const BMP_PICTURE bad[] = {
        {0, 1, 1, px, 1, nullptr},  // no width
        {1, 0, 1, px, 1, nullptr},  // no height
        {1, 1, 8, px, 1, nullptr},  // a depth no reader takes
        {9, 1, 1, px, 1, nullptr},  // rows shorter than their pixels
        {1, 1, 1, nullptr, 1, nullptr},
    };
    for (const auto &b : bad) {
        // Cleared before each call, so that a value left by an earlier one cannot pass for this
        // one's.
        errno = 0;
        EXPECT_EQ(BMP_Write(path.c_str(), &b), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    errno = 0;
    // Scale 3 is none of the scales that the round trip above writes (2, 4, 16 and 65).
    EXPECT_EQ(BMP_WriteImage(path.c_str(), px, 1, 1, 3), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(entries().empty());
}

TEST_F(WriterTest, FailedWritesLeaveNothingBehind)
{
    const uint8_t frame[2048] = {};
    errno = 0;
    EXPECT_EQ(BMP_WriteFrame128(dir.file("no/such/dir/1.bmp").c_str(), frame), -1);
    EXPECT_EQ(errno, ENOENT);
    // A directory in the way: the rename fails and the temporary file goes.
    std::filesystem::create_directory(dir.file("taken.bmp"));
    errno = 0;
    EXPECT_EQ(BMP_WriteFrame128(dir.file("taken.bmp").c_str(), frame), -1);
    // The reason rename gives when a file would replace a directory. It has to survive the removal
    // of the temporary file.
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(entries(), std::vector<std::string>{"taken.bmp"});
}

TEST_F(WriterTest, ReplacesAnOldFileWithTheUsualMode)
{
    const std::string path = dir.file("1.bmp");
    // Longer than the 2110 bytes of the new file, so any remainder of the old one would show in
    // the size.
    write_file(path, Bytes(5000, 0xEE));
    // The mode depends on the umask, so it is fixed for the call: 0666 without 022 is 0644.
    const mode_t old_mask = umask(022);
    uint8_t frame[2048] = {};
    // Marks the picture's top left pixel, to be found again at 62 + 127 * 16 = 2094 in the file.
    frame[0] = 0x80;
    ASSERT_EQ(BMP_WriteFrame128(path.c_str(), frame), 0);
    umask(old_mask);
    const Bytes b = read_file<Bytes>(path);
    ASSERT_EQ(b.size(), 2110u);
    EXPECT_EQ(b[62 + 127 * 16], 0x80); // the top row is the last in the file
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(entries(), std::vector<std::string>{"1.bmp"});
}

} // namespace
