// Points, lines, rectangles and circles: the exact pixels they light, how they
// clip at the edges, and the two console lines of an out-of-range point.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "GUI_Paint.h"
#include "paint_canvas.h"

namespace {

// The lines Paint_DrawPoint prints for a point beyond the image.
std::string refused(int x, int y, int width = 128, int height = 128)
{
    // Each text ends in a space after its line break, and that space is what puts the gap before
    // "Ypoint". Texts of several refused points can therefore simply be joined with +, as the
    // circle clipping rows do.
    return "Xpoint = " + std::to_string(x) + " , Paint.Width = " + std::to_string(width) + "  \r\n " +
           "Ypoint = " + std::to_string(y) + " , Paint.Height = " + std::to_string(height) + "  \r\n ";
}

// Moves a set of offsets so that offset (0, 0) falls on (x, y). The sums are plain int, so a
// negative result stays negative and can be clipped afterwards by inside().
Pixels shifted(const Pixels &offsets, int x, int y)
{
    Pixels out;
    for (auto [dx, dy] : offsets)
        out.insert({x + dx, y + dy});
    return out;
}

// Keeps the pixels of a w x h image, with 0 included and w and h excluded: for 128 x 128 the last
// one kept is (127, 127).
Pixels inside(const Pixels &pixels, int w, int h)
{
    Pixels out;
    for (auto [x, y] : pixels)
        if (x >= 0 && y >= 0 && x < w && y < h)
            out.insert({x, y});
    return out;
}

} // namespace

// Offsets from Xpoint (and alike from Ypoint) of the square of each size.
TEST(PaintPoint, EverySizeAndStyleCoversItsSquare)
{
    // Offsets of the first and last pixel of the square, both included. For size n the far corner
    // is n - 2 in both styles, but around starts at -n and right-up at -1. Size 3 at x = 30 covers
    // 27 to 31 (5 wide) around and 29 to 31 (3 wide) right-up.
    struct Row {
        int n, around_lo, around_hi, rightup_hi;
    };
    const Row rows[] = {{1, -1, -1, -1}, {2, -2, 0, 0}, {3, -3, 1, 1}, {4, -4, 2, 2},
                        {5, -5, 3, 3},   {6, -6, 4, 4}, {7, -7, 5, 5}, {8, -8, 6, 6}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.n);
        Canvas c(64, 64);
        Paint_DrawPoint(30, 20, WHITE, static_cast<DOT_PIXEL>(r.n), DOT_FILL_AROUND);
        EXPECT_EQ(c.lit(), block(30 + r.around_lo, 20 + r.around_lo, 30 + r.around_hi, 20 + r.around_hi));
        // Without clearing, the wider square of the first style would stay lit and hide the
        // narrower one.
        Paint_Clear(BLACK);
        Paint_DrawPoint(30, 20, WHITE, static_cast<DOT_PIXEL>(r.n), DOT_FILL_RIGHTUP);
        EXPECT_EQ(c.lit(), block(29, 19, 30 + r.rightup_hi, 20 + r.rightup_hi));
    }
}

TEST(PaintPoint, ExamplesLightTheirBlocks)
{
    Canvas c(128, 128);
    Paint_DrawPoint(20, 10, WHITE, DOT_PIXEL_1X1, DOT_FILL_AROUND);
    Paint_DrawPoint(30, 10, WHITE, DOT_PIXEL_2X2, DOT_FILL_AROUND);
    Paint_DrawPoint(40, 10, WHITE, DOT_PIXEL_3X3, DOT_FILL_AROUND);
    Paint_DrawPoint(10, 30, WHITE, DOT_PIXEL_2X2, DOT_FILL_RIGHTUP);
    // Point (20, 10) lights pixel (19, 9), since coordinates count from 1. At size 2 the point
    // (30, 10) reaches from 28 to 30, and the right-up one at (10, 30) covers columns 9 to 10 and
    // rows 29 to 30.
    Pixels want = {{19, 9}};
    want.merge(block(28, 8, 30, 10));
    want.merge(block(37, 7, 41, 11));
    want.merge(block(9, 29, 10, 30));
    EXPECT_EQ(c.lit(), want);

    // Drawing in the background colour takes the pixel away again; the other three squares must be
    // left as they were.
    Paint_DrawPoint(20, 10, BLACK, DOT_PIXEL_1X1, DOT_FILL_AROUND);
    want.erase({19, 9});
    EXPECT_EQ(c.lit(), want);
}

// A size of 0 is no square at all.
TEST(PaintPoint, SizeZeroDrawsNothing)
{
    Canvas c(32, 32);
    // The captured output tells a size of 0 apart from a refused point: nothing is lit in either
    // case, but a refused point prints its two lines.
    testing::internal::CaptureStdout();
    Paint_DrawPoint(10, 10, WHITE, static_cast<DOT_PIXEL>(0), DOT_FILL_AROUND);
    Paint_DrawPoint(10, 10, WHITE, static_cast<DOT_PIXEL>(0), DOT_FILL_RIGHTUP);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(c.lit().empty());
}

// Only the point's own position is tested (and a coordinate equal to the size
// passes); the pixels of its square outside the image are dropped silently.
TEST(PaintPoint, EdgesAndTheConsoleLines)
{
    struct Row {
        const char *what;
        uint16_t x, y;
        DOT_PIXEL n;
        DOT_STYLE style;
        Pixels lit;
        std::string out;
    };
    // A coordinate of 128 passes and lands on pixel 127, while 0 also passes but would land on -1,
    // so it lights nothing and prints nothing. 65535 is what -1 becomes in uint16_t, and it is
    // refused as too large. Size 3 at (1, 1) would cover -2 to 2 and keeps 0 to 2; size 2 at 128
    // would cover 126 to 128 and keeps 126 to 127.
    const std::vector<Row> rows = {
        {"right edge", 128, 5, DOT_PIXEL_1X1, DOT_FILL_AROUND, {{127, 4}}, ""},
        {"bottom edge", 5, 128, DOT_PIXEL_1X1, DOT_FILL_AROUND, {{4, 127}}, ""},
        {"beyond the right", 129, 5, DOT_PIXEL_1X1, DOT_FILL_AROUND, {}, refused(129, 5)},
        {"beyond the bottom", 5, 129, DOT_PIXEL_1X1, DOT_FILL_AROUND, {}, refused(5, 129)},
        {"beyond both", 200, 300, DOT_PIXEL_3X3, DOT_FILL_AROUND, {}, refused(200, 300)},
        {"wrapped below zero", 65535, 5, DOT_PIXEL_1X1, DOT_FILL_AROUND, {}, refused(65535, 5)},
        {"left of the image", 0, 5, DOT_PIXEL_1X1, DOT_FILL_AROUND, {}, ""},
        {"above the image", 5, 0, DOT_PIXEL_1X1, DOT_FILL_AROUND, {}, ""},
        {"wide, top left", 1, 1, DOT_PIXEL_3X3, DOT_FILL_AROUND, block(0, 0, 2, 2), ""},
        {"wide, bottom right", 128, 128, DOT_PIXEL_2X2, DOT_FILL_AROUND, block(126, 126, 127, 127), ""},
        {"right-up past the corner", 128, 128, DOT_PIXEL_3X3, DOT_FILL_RIGHTUP, {{127, 127}}, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Canvas c(128, 128);
        // GoogleTest allows one stdout capture at a time, so each must be ended by
        // GetCapturedStdout before the next row starts another.
        testing::internal::CaptureStdout();
        Paint_DrawPoint(r.x, r.y, WHITE, r.n, r.style);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.out);
        EXPECT_EQ(c.lit(), r.lit);
    }
}

// Lines are given in point coordinates; each point lands one pixel up and left.
TEST(PaintLine, SlopesGiveTheirPoints)
{
    struct Row {
        int x0, y0, x1, y1;
        Pixels points;
    };
    // Straight and diagonal lines light the same pixels from either end, but other slopes depend
    // on the direction: (0, 0) to (2, 1) gives (0, 0) and (1, 1), whereas (2, 1) to (0, 0) gives
    // (2, 1) and (1, 0). A change to the stepping or its stop test shows up here first.
    const std::vector<Row> rows = {
        {0, 0, 2, 1, {{0, 0}, {1, 1}}},
        {0, 0, 4, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {0, 0, 1, 2, {{0, 0}, {1, 1}, {1, 2}}},
        {2, 1, 0, 0, {{2, 1}, {1, 0}}},
        {0, 0, 0, 10, block(0, 0, 0, 10)},
        {0, 10, 0, 0, block(0, 0, 0, 10)},
        {0, 3, 6, 3, block(0, 3, 6, 3)},
        {6, 3, 0, 3, block(0, 3, 6, 3)},
        {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {4, 0, 0, 4, {{4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}}},
        {3, 3, 3, 3, {{3, 3}}},
    };
    constexpr int at = 10; // where point (0, 0) of a row is drawn
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "(" << r.x0 << ", " << r.y0 << ") to (" << r.x1 << ", " << r.y1 << ")");
        Canvas c(64, 64);
        Paint_DrawLine(static_cast<uint16_t>(at + r.x0), static_cast<uint16_t>(at + r.y0),
                       static_cast<uint16_t>(at + r.x1), static_cast<uint16_t>(at + r.y1), WHITE, DOT_PIXEL_1X1,
                       LINE_STYLE_SOLID);
        // Point 10 lands on pixel 9, hence at - 1: the row from (0, 0) to (2, 1) lights (9, 9) and
        // (10, 10).
        EXPECT_EQ(c.lit(), shifted(r.points, at - 1, at - 1));
    }
}

TEST(PaintLine, VerticalExampleAndWidth)
{
    Canvas c(128, 128);
    Paint_DrawLine(10, 10, 10, 20, WHITE, DOT_PIXEL_1X1, LINE_STYLE_SOLID);
    EXPECT_EQ(c.lit(), block(9, 9, 9, 19));

    Paint_Clear(BLACK);
    // Four points, x = 5 to 8, each give a 3 x 3 square reaching from two below the coordinate up
    // to the coordinate itself. Together they cover columns 3 to 8 and rows 3 to 5.
    Paint_DrawLine(5, 5, 8, 5, WHITE, DOT_PIXEL_2X2, LINE_STYLE_SOLID);
    EXPECT_EQ(c.lit(), block(3, 3, 8, 5));
}

// Every third point is painted in the opposite colour: the gaps overwrite
// what is there.
TEST(PaintLine, DottedGapsArePaintedInTheOppositeColour)
{
    // Of the eleven points y = 30 to 40, the third, sixth and ninth are gaps: 32, 35 and 38, which
    // land on rows 31, 34 and 37.
    const Pixels gaps = {{29, 31}, {29, 34}, {29, 37}};
    Pixels dashes = block(29, 29, 29, 39);
    for (const Pixel &p : gaps)
        dashes.erase(p);

    // On a black image a black gap looks the same as one left unpainted, so this case settles the
    // dashes and says nothing about how gaps are made.
    Canvas c(64, 64);
    Paint_DrawLine(30, 30, 30, 40, WHITE, DOT_PIXEL_1X1, LINE_STYLE_DOTTED);
    EXPECT_EQ(c.lit(), dashes);

    // With BLACK as the line colour the roles turn round: the dashes vanish into the background
    // and the gaps appear in white.
    Paint_Clear(BLACK);
    Paint_DrawLine(30, 30, 30, 40, BLACK, DOT_PIXEL_1X1, LINE_STYLE_DOTTED);
    EXPECT_EQ(c.lit(), gaps);

    // On a white image the white dashes vanish and the gaps are cut out in black, which proves
    // that they overwrite what was there.
    Paint_Clear(WHITE);
    Paint_DrawLine(30, 30, 30, 40, WHITE, DOT_PIXEL_1X1, LINE_STYLE_DOTTED);
    Pixels want = block(0, 0, 63, 63);
    for (const Pixel &p : gaps)
        want.erase(p);
    EXPECT_EQ(c.lit(), want);
}

// The opposite of any non-zero colour is BLACK, that of BLACK is WHITE.
TEST(PaintLine, DottedOppositeColourIsBlackOrWhite)
{
    Canvas c(16, 16, 65);
    // A background that is neither the line's colour nor its opposite lets an untouched pixel be
    // told from a painted one.
    Paint_Clear(0x0F0F);
    Paint_DrawLine(2, 1, 7, 1, 0x1234, DOT_PIXEL_1X1, LINE_STYLE_DOTTED);
    Paint_DrawLine(2, 2, 7, 2, BLACK, DOT_PIXEL_1X1, LINE_STYLE_DOTTED);
    std::vector<uint16_t> row0, row1;
    // Points 2 to 7 land on columns 1 to 6, so columns 0 and 7 must keep the background. The gaps
    // are points 4 and 7, in columns 3 and 6.
    for (int x = 0; x < 8; x++) {
        row0.push_back(c.at(x, 0));
        row1.push_back(c.at(x, 1));
    }
    EXPECT_EQ(row0, (std::vector<uint16_t>{0x0F0F, 0x1234, 0x1234, 0x0000, 0x1234, 0x1234, 0x0000, 0x0F0F}));
    EXPECT_EQ(row1, (std::vector<uint16_t>{0x0F0F, 0x0000, 0x0000, 0xFFFF, 0x0000, 0x0000, 0xFFFF, 0x0F0F}));
}

TEST(PaintRectangle, FilledStopsOneRowShortOfTheOutline)
{
    struct Row {
        uint16_t x0, y0, x1, y1;
        Pixels lit;
    };
    // The columns run from x0 - 1 to x1 - 1, but the rows from y0 - 1 to y1 - 2: y 30 to 50 fills
    // rows 29 to 48. The x values may come in either order. With y0 equal to or above y1 no row is
    // left and nothing is drawn.
    const std::vector<Row> rows = {
        {90, 30, 110, 50, block(89, 29, 109, 48)},
        {110, 30, 90, 50, block(89, 29, 109, 48)},
        {90, 50, 110, 30, {}},
        {90, 30, 110, 30, {}},
        {1, 127, 128, 128, block(0, 126, 127, 126)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.x0 << ", " << r.y0 << ", " << r.x1 << ", " << r.y1);
        Canvas c(128, 128);
        Paint_DrawRectangle(r.x0, r.y0, r.x1, r.y1, WHITE, DOT_PIXEL_1X1, DRAW_FILL_FULL);
        EXPECT_EQ(c.lit(), r.lit);
    }
}

TEST(PaintRectangle, OutlineDrawsTheFourEdgesFromEitherCorner)
{
    // Edges at both ends are included, so rows 29 and 39 and columns 49 and 59 share their corner
    // pixels; the set holds each once.
    Pixels edges = block(49, 29, 59, 29);
    edges.merge(block(49, 39, 59, 39));
    edges.merge(block(49, 29, 49, 39));
    edges.merge(block(59, 29, 59, 39));
    for (const auto &corners : {std::vector<uint16_t>{50, 30, 60, 40}, std::vector<uint16_t>{60, 40, 50, 30},
                                std::vector<uint16_t>{50, 40, 60, 30}}) {
        Canvas c(128, 128);
        Paint_DrawRectangle(corners[0], corners[1], corners[2], corners[3], WHITE, DOT_PIXEL_1X1, DRAW_FILL_EMPTY);
        EXPECT_EQ(c.lit(), edges) << corners[0] << ", " << corners[1];
    }

    // Width 2: each point is a 3 x 3 square around its pixel.
    Canvas c(128, 128);
    Paint_DrawRectangle(50, 30, 60, 40, WHITE, DOT_PIXEL_2X2, DRAW_FILL_EMPTY);
    // The 3 x 3 squares widen each edge by one pixel to both sides, giving bands at 48 to 50 and
    // 58 to 60 across, 28 to 30 and 38 to 40 down. The hollow left between them is 51 to 57 by 31
    // to 37.
    Pixels wide = block(48, 28, 60, 40);
    for (const Pixel &p : block(51, 31, 57, 37))
        wide.erase(p);
    EXPECT_EQ(c.lit(), wide);
}

// The range tests accept the image's size and refuse anything beyond it: the
// line or rectangle is dropped whole, silently.
TEST(PaintLineAndRectangle, CoordinatesBeyondTheImageDropTheShape)
{
    Canvas c(128, 128);
    testing::internal::CaptureStdout();
    // Each row pushes a different one of the four coordinates to 129, so a range test missing for
    // one of them would let a shape through. One capture spans all twelve calls.
    for (auto [x0, y0, x1, y1] : {std::array<uint16_t, 4>{129, 10, 20, 20}, std::array<uint16_t, 4>{10, 129, 20, 20},
                                  std::array<uint16_t, 4>{10, 10, 129, 20}, std::array<uint16_t, 4>{10, 10, 20, 129}}) {
        Paint_DrawLine(x0, y0, x1, y1, WHITE, DOT_PIXEL_1X1, LINE_STYLE_SOLID);
        Paint_DrawRectangle(x0, y0, x1, y1, WHITE, DOT_PIXEL_1X1, DRAW_FILL_EMPTY);
        Paint_DrawRectangle(x0, y0, x1, y1, WHITE, DOT_PIXEL_1X1, DRAW_FILL_FULL);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(c.lit().empty());

    Paint_DrawLine(128, 1, 128, 128, WHITE, DOT_PIXEL_1X1, LINE_STYLE_SOLID);
    Paint_DrawRectangle(120, 120, 128, 128, WHITE, DOT_PIXEL_1X1, DRAW_FILL_EMPTY);
    // The line at x = 128 fills column 127 from top to bottom and already contains the rectangle's
    // right edge, so just the other three edges are merged in.
    Pixels want = block(127, 0, 127, 127);
    want.merge(block(119, 119, 127, 119));
    want.merge(block(119, 127, 127, 127));
    want.merge(block(119, 119, 119, 127));
    EXPECT_EQ(c.lit(), want);
}

namespace {

// Pixels of small circles as offsets from the centre's pixel.
const Pixels kRing0 = {{0, 0}};
const Pixels kRing1 = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
// The border of a 5 x 5 square without its four corners: 16 - 4 = 12 pixels.
const Pixels kRing2 = {{0, -2},  {0, 2},  {-2, 0}, {2, 0},  {-1, -2}, {1, -2},
                       {-1, 2},  {1, 2},  {-2, -1}, {-2, 1}, {2, -1},  {2, 1}};
const Pixels kDisc1 = {{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};

// The full 5 x 5 square without its corners, 25 - 4 = 21 pixels: kRing2 plus the 3 x 3 block
// inside it.
Pixels disc2()
{
    Pixels out = block(-2, -2, 2, 2);
    for (const Pixel &corner : Pixels{{-2, -2}, {2, -2}, {-2, 2}, {2, 2}})
        out.erase(corner);
    return out;
}

} // namespace

TEST(PaintCircle, SmallCirclesOutlinedAndFilled)
{
    struct Row {
        uint16_t radius;
        DRAW_FILL fill;
        DOT_PIXEL width;
        Pixels offsets;
        size_t count; // of the pixels lit, stated apart from the set
    };
    const std::vector<Row> rows = {
        {0, DRAW_FILL_EMPTY, DOT_PIXEL_1X1, kRing0, 1},
        {1, DRAW_FILL_EMPTY, DOT_PIXEL_1X1, kRing1, 4},
        {2, DRAW_FILL_EMPTY, DOT_PIXEL_1X1, kRing2, 12},
        {1, DRAW_FILL_FULL, DOT_PIXEL_1X1, kDisc1, 5},
        {2, DRAW_FILL_FULL, DOT_PIXEL_1X1, disc2(), 21},
        {2, DRAW_FILL_FULL, DOT_PIXEL_3X3, disc2(), 21}, // the width plays no part in a disc
        {0, DRAW_FILL_EMPTY, DOT_PIXEL_2X2, block(-1, -1, 1, 1), 9},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "radius " << r.radius << " fill " << r.fill << " width " << r.width);
        Canvas c(64, 64);
        Paint_DrawCircle(20, 20, r.radius, WHITE, r.width, r.fill);
        EXPECT_EQ(c.lit(), shifted(r.offsets, 19, 19));
        // An offset typed twice in a table collapses in the set and would pass the comparison
        // above; the separate count catches it.
        EXPECT_EQ(c.lit().size(), r.count);
    }
}

TEST(PaintCircle, LargerOutlineIsASymmetricRing)
{
    Canvas c(64, 64);
    Paint_DrawCircle(32, 32, 10, WHITE, DOT_PIXEL_1X1, DRAW_FILL_EMPTY);
    const Pixels ring = c.lit();
    for (auto [x, y] : ring) {
        // The centre (32, 32) is pixel (31, 31), so x mirrors to 62 - x and y to 62 - y. Swapping
        // x and y is also a symmetry because the centre lies on the diagonal.
        EXPECT_TRUE(ring.count({62 - x, y}) && ring.count({x, 62 - y}) && ring.count({y, x})) << x << ", " << y;
        const int dx = x - 31, dy = y - 31;
        // Squared distances from 89 to 111 are accepted, which is about half a pixel either side
        // of radius 10 (9.5 squared is 90.25, 10.5 squared is 110.25).
        EXPECT_NEAR(dx * dx + dy * dy, 100, 11) << x << ", " << y;
    }
    // The loop would pass on an empty ring, so the topmost and rightmost pixels are required by
    // name.
    EXPECT_TRUE(ring.count({31, 21}) && ring.count({41, 31}));
}

// Points of a circle beyond the right or bottom edge, or wrapped below zero,
// each print the two lines; the centre on the bottom edge is refused whole.
TEST(PaintCircle, ClippingAtEveryEdge)
{
    struct Row {
        const char *what;
        uint16_t x, y, radius;
        Pixels ring;
        std::string out;
    };
    // With x = 1 and radius 2 the leftmost points are at -1, which wraps to 65535. The point on
    // the axis is expected twice and its two neighbours once, so there are four messages, and
    // their order fixes the order in which the points are drawn. Points at coordinate 0 are
    // clipped without a message.
    const std::vector<Row> rows = {
        {"left", 1, 5, 2, kRing2, refused(65535, 5) + refused(65535, 5) + refused(65535, 6) + refused(65535, 4)},
        {"top", 5, 1, 2, kRing2, refused(5, 65535) + refused(5, 65535) + refused(4, 65535) + refused(6, 65535)},
        {"right", 128, 64, 1, kRing1, refused(129, 64) + refused(129, 64)},
        {"bottom", 64, 127, 2, kRing2, refused(64, 129) + refused(64, 129) + refused(65, 129) + refused(63, 129)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Canvas c(128, 128);
        testing::internal::CaptureStdout();
        Paint_DrawCircle(r.x, r.y, r.radius, WHITE, DOT_PIXEL_1X1, DRAW_FILL_EMPTY);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.out);
        // The uint16_t centre is promoted to int before the subtraction, so offsets left of or
        // above the image become negative and are removed by inside() instead of wrapping.
        EXPECT_EQ(c.lit(), inside(shifted(r.ring, r.x - 1, r.y - 1), 128, 128));
    }

    // The centre is tested differently in x and y: the row "right" above draws with x = 128, while
    // y = 128 is refused here, and x = 129 is refused for a disc too. Unlike single points, a
    // refused circle prints nothing.
    Canvas c(128, 128);
    testing::internal::CaptureStdout();
    Paint_DrawCircle(64, 128, 1, WHITE, DOT_PIXEL_1X1, DRAW_FILL_EMPTY);
    Paint_DrawCircle(129, 64, 1, WHITE, DOT_PIXEL_1X1, DRAW_FILL_FULL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(c.lit().empty());
}

// Adds nothing to PanelTest; the derived name just gives these tests a suite of their own.
class PaintPrimitivesOnPanel : public PanelTest {};

TEST_F(PaintPrimitivesOnPanel, ShapesAppearWhereTheyWereDrawn)
{
    Canvas image = panel_image();
    Paint_DrawPoint(20, 10, WHITE, DOT_PIXEL_1X1, DOT_FILL_AROUND);
    // The image is stored turned by 180 degrees, one bit per pixel and 16 bytes per row. Pixel
    // (19, 9) sits in row 127 - 9 = 118 at column 127 - 19 = 108, which is byte 13, bit 4 from the
    // left: 0x80 >> 4 = 0x08.
    EXPECT_EQ(image.data()[118 * 16 + 13], 0x08);
    // What the panel shows must be back at the drawn position, undoing the turn in memory. The
    // parentheses around the expected set keep the macro from splitting it at its commas.
    EXPECT_EQ(lit(show(image)), (Pixels{{19, 9}}));

    Paint_DrawRectangle(90, 30, 110, 50, WHITE, DOT_PIXEL_1X1, DRAW_FILL_FULL);
    Paint_DrawCircle(40, 100, 2, WHITE, DOT_PIXEL_1X1, DRAW_FILL_EMPTY);
    // The first point is still expected, since the image is not cleared between the two calls of
    // show.
    Pixels want = {{19, 9}};
    want.merge(block(89, 29, 109, 48));
    want.merge(shifted(kRing2, 39, 99));
    EXPECT_EQ(lit(show(image)), want);
}
