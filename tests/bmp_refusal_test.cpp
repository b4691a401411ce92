// Files the readers refuse, and what they do when the data cannot be read.
#include <atomic>
#include <fstream>
#include <new>

#include "bmp_fixture.h"

using namespace bmptest;

// The largest single allocation while `tracking` is on.
namespace {
// Gives the BMP readers damaged or unsuitable files and checks what each refusal prints, and that
// it leaves the canvas as it was. Most tests write a small valid file, patch header fields or
// change its length, and compare output and error text with what is expected for that reader. The
// program's operator new is replaced so that two tests can measure the largest single block a
// reader asks for. They turn `tracking` on just around the reader's call, after setting `largest`
// to zero, so that allocations of the test itself do not count.
std::atomic<bool> tracking{false};
std::atomic<size_t> largest{0};
} // namespace

// Replaces the allocator for the whole test program, so memory that the reader takes through the
// standard library's containers is counted as well.
void *operator new(size_t n)
{
    if (tracking && n > largest)
        largest = n;
    // malloc(0) may return null, which would look like a failure here, so a request for no bytes
    // asks for one.
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// GCC cannot see that this pairs with the operator new above. Never inlined:
// a memory checker that puts its own new and delete in place of these
// (valgrind does) replaces it where it stands but may leave the sized one
// alone, which must then still reach the checker's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
[[gnu::noinline]] void operator delete(void *p) noexcept { std::free(p); }
#pragma GCC diagnostic pop
void operator delete(void *p, size_t) noexcept { ::operator delete(p); }

namespace {

class RefusalTest : public BmpTest {
protected:
    // Runs the reader on a canvas and checks that it refused without drawing.
    void expect_refused(const ReaderInfo &r, const std::string &path, const std::string &out, const std::string &why)
    {
        // The canvas has to exist before the reader runs, as the reader is not told where to draw.
        // It is filled with 0x96 so that a drawn pixel, black or white, stands out.
        Canvas c(16, 16, r.scale, 0x96);
        expect_refusal(run(r.read, path), c, out, path, why);
    }

    // A small valid file of the reader's depth.
    std::string valid(const ReaderInfo &r, const std::string &name, uint16_t w = 6, uint16_t h = 3)
    {
        const std::string path = dir.file(name);
        write_pic(path, pattern(w, h, r.bits));
        return path;
    }
};

// What a reader prints on standard output before it refuses a file whose headers it could read:
// the size, and for readers other than Mono and Seven the depth found in the file.
std::string depth_lines(const ReaderInfo &r, uint32_t w, uint32_t h, uint16_t bits)
{
    std::string s = size_line(w, h);
    if (r.kind != Kind::Mono && r.kind != Kind::Seven)
        s += "biBitCount = " + std::to_string(bits) + "\r\n";
    return s;
}

TEST_F(RefusalTest, FileThatCannotBeOpenedIsNamedWithTheReason)
{
    for (const auto &r : kReaders) {
        SCOPED_TRACE(r.name);
        expect_refused(r, dir.file("missing.bmp"), "", "No such file or directory");
        // Linux lets a directory be opened for reading and fails only when it is read, so this
        // reason can come from a later step than the missing file's.
        expect_refused(r, dir.path(), "", "Is a directory");
    }
}

TEST_F(RefusalTest, WrongDepthPrintsTheReadersLinesThenTheDepthFound)
{
    for (const auto &r : kReaders) {
        SCOPED_TRACE(r.name);
        // A depth the reader does not take: the one-bit reader gets 24, the others get 1.
        const uint16_t other = r.bits == 1 ? 24 : 1;
        write_pic(dir.file("other.bmp"), pattern(6, 3, other));
        expect_refused(r, dir.file("other.bmp"), depth_lines(r, 6, 3, other),
                       "bit depth " + std::to_string(other) + ", this reader takes " + std::to_string(r.bits));
    }
}

TEST_F(RefusalTest, FileTooShortForItsHeadersIsRefusedBeforeAnyLine)
{
    // The sizes are an empty file, one byte less than the 14-byte file header, that header alone,
    // and one byte less than both headers (14 + 40 = 54).
    for (const auto &r : kReaders)
        for (const size_t size : {0, 13, 14, 53}) {
            SCOPED_TRACE(testing::Message() << r.name << ", " << size << " bytes");
            const std::string path = valid(r, "short.bmp");
            truncate_to(path, size);
            expect_refused(r, path, "", "file too short for its headers (" + std::to_string(size) + " of 54 bytes)");
        }
}

TEST_F(RefusalTest, OneBitFileTooShortForItsPaletteIsRefused)
{
    // The palette of a one-bit file is two entries of 4 bytes, so the data starts at 54 + 8 = 62.
    // The sizes leave no entry, one entry, and one byte too few. The headers are whole, so the
    // size line comes out first.
    for (const size_t size : {54, 58, 61}) {
        const std::string path = valid(reader(Kind::Mono), "short.bmp");
        truncate_to(path, size);
        expect_refused(reader(Kind::Mono), path, "pixel = 6 * 3\r\n",
                       "file too short for its palette (" + std::to_string(size) + " of 62 bytes)");
    }
    // The deeper readers read no palette: the same bytes are short pixel data.
    const std::string path = valid(reader(Kind::Colour65K), "short.bmp");
    // Pixel data starts at 54 in this 16-bit file, so 4 bytes of it remain, while a row takes 6 *
    // 2 = 12. All three rows are short, which is reported but is no refusal: the result is 0.
    truncate_to(path, 58);
    Canvas c(8, 3, 65, 0x00);
    const Console con = run(GUI_ReadBmp_65K, path);
    EXPECT_EQ(con.result, 0);
    EXPECT_EQ(con.err, short_rows(3));
}

TEST_F(RefusalTest, FileWithoutPixelDataIsRefusedAfterItsLines)
{
    for (const auto &r : kReaders) {
        const std::string path = dir.file("none.bmp");
        // Writes the file that the next line measures. The low byte of the offset field is enough,
        // as the largest offset here is 54 + 16 * 4 = 118.
        const size_t offset = read_file<Bytes>(valid(r, "none.bmp"))[10];
        const size_t size = read_file<Bytes>(path).size();
        const struct {
            const char *what;
            size_t size;
            uint32_t offset;
        } cases[] = {
            {"headers only", offset, static_cast<uint32_t>(offset)},
            {"offset at the end", size, static_cast<uint32_t>(size)},
            {"offset past the end", size, 200},
            {"offset past 2 GiB", size, 0x80000000u}, // beyond a 32-bit file offset (armhf without large files)
            {"largest offset", size, 0xFFFFFFFFu},
        };
        for (const auto &cs : cases) {
            SCOPED_TRACE(testing::Message() << r.name << ", " << cs.what);
            // Written anew for each case, because the case before has cut or patched it.
            valid(r, "none.bmp");
            truncate_to(path, cs.size);
            patch(path, 10, cs.offset, 4);
            expect_refused(r, path, depth_lines(r, 6, 3, r.bits), "no pixel data at offset " + std::to_string(cs.offset));
        }
    }
    // Headers claiming the largest picture, and nothing behind them: one line, not one a row.
    const std::string path = valid(reader(Kind::Mono), "none.bmp");
    // This makes the file longer: it had 62 + 3 * 4 = 74 bytes. With the data offset also at 162,
    // the data would start exactly at the end of the file.
    truncate_to(path, 162);
    patch(path, 10, 162, 4);
    patch(path, 18, 65535, 4);
    patch(path, 22, 65535, 4);
    expect_refused(reader(Kind::Mono), path, "pixel = 65535 * 65535\r\n", "no pixel data at offset 162");
}

TEST_F(RefusalTest, SizesTheCountersCannotHoldAreRefusedByName)
{
    // Heights are signed in the file, so 0xFFFFFFFE reads as -2, and 0x80000000 is the one value
    // whose negation does not fit 32 bits. The last two widths fit 16 bits but their rows do not:
    // 32767 * 2 = 65534 and 21845 * 3 = 65535 bytes are both padded to 65536.
    const struct {
        Kind k;
        uint32_t w, h;
        const char *why;
    } cases[] = {
        {Kind::Mono, 6, 0xFFFFFFFE, "top-down picture (height -2) not supported"},
        {Kind::Seven, 6, 0x80000000, "top-down picture (height -2147483648) not supported"},
        {Kind::Mono, 0, 3, "empty picture (width 0, height 3)"},
        {Kind::Gray4, 6, 0, "empty picture (width 6, height 0)"},
        {Kind::Mono, 65536, 3, "width 65536 exceeds 65535"},
        {Kind::Gray16, 6, 70000, "height 70000 exceeds 65535"},
        {Kind::Colour65K, 32767, 3, "rows of 65536 bytes exceed 65535"},
        {Kind::Seven, 21845, 3, "rows of 65536 bytes exceed 65535"},
    };
    for (const auto &cs : cases) {
        const ReaderInfo &r = reader(cs.k);
        SCOPED_TRACE(testing::Message() << r.name << " " << cs.w << " x " << cs.h);
        const std::string path = valid(r, "big.bmp");
        patch(path, 18, cs.w, 4);
        patch(path, 22, cs.h, 4);
        expect_refused(r, path, depth_lines(r, cs.w, cs.h, r.bits), cs.why);
    }
}

TEST_F(RefusalTest, WidestRowsTheCountersHoldAreRead)
{
    // One pixel less than the widths refused above: 32766 * 2 and 21844 * 3 are both 65532,
    // already a multiple of 4 and within 65535.
    for (const auto &[k, w] : {std::pair{Kind::Colour65K, 32766u}, std::pair{Kind::Seven, 21844u}}) {
        const std::string path = valid(reader(k), "wide.bmp");
        patch(path, 18, w, 4);
        Canvas c(8, 3, 65, 0x00);
        const Console con = run(reader(k).read, path);
        EXPECT_EQ(con.result, 0);
        EXPECT_EQ(con.err, short_rows(3)); // the file holds far less than one such row
    }
}

TEST_F(RefusalTest, HeaderClaimingAHugePictureAllocatesOnlyWhatTheFileHolds)
{
    // A probe of 100 bytes shows whether the operator new above is the one in use. It is called as
    // a function because a compiler may leave out a plain new and delete pair.
    largest = 0;
    tracking = true;
    ::operator delete(::operator new(100));
    tracking = false;
    if (largest != 100)
        GTEST_SKIP() << "the operator new of this test is not in use (a memory checker put its own in place)";
    for (const auto &r : kReaders) {
        SCOPED_TRACE(r.name);
        const std::string path = valid(r, "huge.bmp", 8, 2);
        // The widest picture each reader accepts, so that only the missing data, not the size, is
        // at issue.
        const uint32_t w = r.kind == Kind::Seven ? 21844 : r.kind == Kind::Colour65K ? 32766 : 65535;
        patch(path, 18, w, 4);
        patch(path, 22, 65535, 4);
        Canvas c(16, 16, r.scale, 0x00);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        largest = 0;
        tracking = true;
        // Called directly and not through run(), to keep the allocations of that helper out of the
        // measurement.
        const int result = r.read(path.c_str(), 0, 0);
        tracking = false;
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(err, short_rows(65535));
        // One row of the file at the most.
        EXPECT_LE(largest, 65536u);
        EXPECT_TRUE(c.guard_intact());
    }
}

TEST_F(RefusalTest, HugeFileIsReadAndDrawnInOneRowOfMemory)
{
    // 65535 x 65535 at one bit: rows of 8192 bytes, 512 MiB of pixel data in a
    // sparse file. Its last rows, the picture's top, carry a pattern.
    const std::string path = valid(reader(Kind::Mono), "huge.bmp", 8, 1);
    patch(path, 18, 65535, 4);
    patch(path, 22, 65535, 4);
    const uint64_t row_bytes = 8192;
    // Extends the file without writing the data. The hole reads as zeros, so picture rows that are
    // not written below come out as 0 bits.
    truncate_to(path, 62 + row_bytes * 65535);
    const Pic top = pattern(128, 16, 1, 5);
    // 128 rows of 16 bytes: the pattern goes into the first 16 rows, and the others stay zero like
    // the hole.
    Pic want{128, 128, 1, Bytes(2048, 0x00)};
    {
        // Opening with `in` as well keeps the contents, as `out` alone would empty the file. The
        // block closes the stream, so its bytes are written out before the reader opens the file.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        for (uint32_t y = 0; y < top.h; y++) {
            // Rows are stored bottom up, so picture row 0 is file row 65534. Each write covers
            // only the first 16 of the row's 8192 bytes, the part that the canvas shows.
            f.seekp(static_cast<std::streamoff>(62 + (65534 - y) * row_bytes));
            f.write(reinterpret_cast<const char *>(top.row(y)), top.stride());
            std::copy(top.row(y), top.row(y) + top.stride(), want.row(y));
        }
    }
    Canvas c(128, 128, 2, 0x96);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    largest = 0;
    tracking = true;
    const int result = GUI_ReadBmp(path.c_str(), 0, 0);
    tracking = false;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pixel = 65535 * 65535\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(result, 0);
    EXPECT_LE(largest, row_bytes);
    expect_drawn(c, Kind::Mono, want);
}

TEST_F(RefusalTest, RefusalsEndTheProcessWithStatusOne)
{
    // Without a hook a refusal really ends the process. EXPECT_EXIT runs each call in a child
    // process, so the test itself goes on.
    GUI_BMP_SetExitHook(nullptr);
    const std::string mono = valid(reader(Kind::Mono), "mono.bmp");
    const std::string cut = valid(reader(Kind::Gray4), "cut.bmp");
    truncate_to(cut, 20);
    const std::string top = valid(reader(Kind::Colour65K), "top.bmp");
    // Height -1, a top-down picture.
    patch(top, 22, 0xFFFFFFFF, 4);
    Canvas c(8, 8, 2);
    EXPECT_EXIT(GUI_ReadBmp(dir.file("missing.bmp").c_str(), 0, 0), testing::ExitedWithCode(1),
                "missing\\.bmp: No such file or directory\n$");
    EXPECT_EXIT(GUI_ReadBmp_RGB_7Color(mono.c_str(), 0, 0), testing::ExitedWithCode(1),
                "mono\\.bmp: bit depth 1, this reader takes 24\n$");
    EXPECT_EXIT(GUI_ReadBmp_4Gray(cut.c_str(), 0, 0), testing::ExitedWithCode(1),
                "cut\\.bmp: file too short for its headers \\(20 of 54 bytes\\)\n$");
    EXPECT_EXIT(GUI_ReadBmp_65K(top.c_str(), 0, 0), testing::ExitedWithCode(1),
                "top\\.bmp: top-down picture \\(height -1\\) not supported\n$");
}

} // namespace
