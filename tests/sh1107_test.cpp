// The panel model on its own: protocol, addressing, reset, and the glass.
#include "sh1107.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using sim::Glass;
using sim::Sh1107;
using Bytes = std::vector<uint8_t>;

namespace {

void send(Sh1107 &chip, const Bytes &bytes)
{
    ASSERT_TRUE(chip.write(bytes));
}

// One command per transaction, as the driver sends them.
void commands(Sh1107 &chip, const Bytes &cmds)
{
    for (uint8_t c : cmds)
        send(chip, {0x00, c});
}

int lit_count(const Glass &g)
{
    int n = 0;
    for (uint8_t p : g.lit)
        n += p;
    return n;
}

} // namespace

TEST(Sh1107Test, PowerOnValues)
{
    Sh1107 chip;
    const auto &r = chip.registers();
    EXPECT_FALSE(r.display_on);
    EXPECT_FALSE(r.vertical_addressing);
    EXPECT_EQ(r.column, 0);
    EXPECT_EQ(r.page, 0);
    EXPECT_EQ(r.contrast, 0x80);
    EXPECT_FALSE(r.segment_remap);
    EXPECT_FALSE(r.com_reversed);
    EXPECT_EQ(r.start_line, 0);
    EXPECT_EQ(r.offset, 0);
    EXPECT_EQ(r.multiplex, 0x7F);
    for (int p = 0; p < 16; p++)
        for (int c = 0; c < 128; c++)
            ASSERT_EQ(chip.ram(p, c), 0);
}

TEST(Sh1107Test, ControlByteProtocol)
{
    Sh1107 chip;
    // Co = 0, D/C = 0: every following byte is a command.
    send(chip, {0x00, 0xAF, 0xB3, 0x05, 0x12});
    EXPECT_TRUE(chip.registers().display_on);
    EXPECT_EQ(chip.registers().page, 3);
    EXPECT_EQ(chip.registers().column, 0x25);
    // Co = 0, D/C = 1: a stream of data.
    send(chip, {0x40, 0x11, 0x22, 0x33});
    EXPECT_EQ(chip.ram(3, 0x25), 0x11);
    EXPECT_EQ(chip.ram(3, 0x27), 0x33);
    // Co = 1: one byte, then another control byte; mixes commands and data.
    send(chip, {0x80, 0xB7, 0xC0, 0xAA, 0x80, 0x00, 0x40, 0xBB});
    EXPECT_EQ(chip.ram(7, 0x28), 0xAA);
    EXPECT_EQ(chip.ram(7, 0x20), 0xBB); // 0x00 set the low nibble: column 0x20
    EXPECT_TRUE(chip.take_data_written());
    EXPECT_FALSE(chip.take_data_written());
}

TEST(Sh1107Test, ParameterOfATwoByteCommandMayComeInTheNextTransaction)
{
    Sh1107 chip;
    send(chip, {0x00, 0x81});
    send(chip, {0x00, 0x00}); // the parameter, not a column address
    EXPECT_EQ(chip.registers().contrast, 0x00);
    EXPECT_EQ(chip.registers().column, 0);
    send(chip, {0x00, 0xDC, 0x10}); // start line 16, not column high nibble
    EXPECT_EQ(chip.registers().start_line, 0x10);
    EXPECT_EQ(chip.registers().column, 0);
    commands(chip, {0xA8, 0x3F, 0xD3, 0x20, 0xD5, 0x41, 0xD9, 0x22, 0xDB, 0x35, 0xAD, 0x8A});
    EXPECT_EQ(chip.registers().multiplex, 0x3F);
    EXPECT_EQ(chip.registers().offset, 0x20);
    EXPECT_EQ(chip.registers().dcdc, 0x8A);
}

// Where the column goes after 127 is not documented: the model drops what
// comes then, until a column address is set, and says so once per write.
TEST(Sh1107Test, PageAddressingDropsDataPastColumn127UntilAColumnIsSet)
{
    Sh1107 chip;
    chip.set_ram(5, 0, 0xEE);
    commands(chip, {0xB5, 0x0E, 0x17}); // page 5, column 126
    send(chip, {0x40, 1, 2, 3, 4});
    EXPECT_EQ(chip.ram(5, 126), 1);
    EXPECT_EQ(chip.ram(5, 127), 2);
    EXPECT_EQ(chip.ram(5, 0), 0xEE);
    EXPECT_TRUE(chip.take_data_dropped());
    EXPECT_FALSE(chip.take_data_dropped());
    EXPECT_EQ(chip.registers().page, 5);
    commands(chip, {0xB6}); // a page address does not bring the column back
    send(chip, {0x40, 5});
    EXPECT_TRUE(chip.take_data_dropped());
    EXPECT_EQ(chip.ram(6, 127), 0);
    commands(chip, {0x10}); // either half of a column address does
    send(chip, {0x40, 6, 7});
    EXPECT_FALSE(chip.take_data_dropped());
    EXPECT_EQ(chip.ram(6, 0x0F), 6);
    EXPECT_EQ(chip.ram(6, 0x10), 7);
    EXPECT_EQ(chip.registers().column, 0x11);
}

TEST(Sh1107Test, ADropIsSaidForTheWriteEvenWhenItsLastByteLands)
{
    Sh1107 chip;
    // Column 127; a pair lands there, the next is dropped, a new column
    // address lets the last byte land at 127 again.
    send(chip, {0x80, 0x0F, 0x80, 0x17, 0xC0, 1, 0xC0, 2, 0x80, 0x0F, 0x00, 0x17});
    EXPECT_TRUE(chip.take_data_dropped());
    send(chip, {0x80, 0x0F, 0x80, 0x17, 0xC0, 1, 0xC0, 2, 0x80, 0x0F, 0x80, 0x17, 0x40, 3});
    EXPECT_TRUE(chip.take_data_dropped());
    EXPECT_EQ(chip.ram(0, 127), 3);
    send(chip, {0x80, 0x0F, 0x40, 4});
    EXPECT_FALSE(chip.take_data_dropped());
}

TEST(Sh1107Test, VerticalAddressingWrapsThePageAndKeepsTheColumn)
{
    Sh1107 chip;
    commands(chip, {0x21, 0xBE, 0x03, 0x10}); // vertical, page 14, column 3
    send(chip, {0x40, 1, 2, 3});
    EXPECT_EQ(chip.ram(14, 3), 1);
    EXPECT_EQ(chip.ram(15, 3), 2);
    EXPECT_EQ(chip.ram(0, 3), 3);
    EXPECT_EQ(chip.registers().page, 1);
    EXPECT_EQ(chip.registers().column, 3);
}

TEST(Sh1107Test, ReadModifyWriteReturnsToWhereItBegan)
{
    Sh1107 chip;
    commands(chip, {0xB2, 0x04, 0xE0});
    send(chip, {0x40, 9, 9});
    commands(chip, {0xEE});
    EXPECT_EQ(chip.registers().column, 4);
    EXPECT_EQ(chip.registers().page, 2);
}

TEST(Sh1107Test, UnknownBytesAreReportedAndIgnored)
{
    Sh1107 chip;
    std::vector<uint8_t> unknown;
    chip.on_unknown([&](uint8_t b) { unknown.push_back(b); });
    const auto before = chip.registers();
    commands(chip, {0x5A, 0xE3, 0xC4});
    EXPECT_EQ(unknown, (Bytes{0x5A, 0xC4}));
    EXPECT_EQ(chip.registers(), before);
}

TEST(Sh1107Test, ResetRestoresRegistersKeepsRamAndRefusesTraffic)
{
    Sh1107 chip;
    commands(chip, {0xAF, 0x21, 0xA1, 0xC8, 0xA7, 0x81, 0x33, 0xB4, 0x05});
    send(chip, {0x40, 0x5A});
    chip.set_reset(true);
    EXPECT_FALSE(chip.write(Bytes{0x00, 0xAF}));
    EXPECT_EQ(chip.registers(), Sh1107::Registers{});
    chip.set_reset(false);
    EXPECT_EQ(chip.ram(4, 5), 0x5A);
    // A parameter pending at reset is forgotten.
    commands(chip, {0x81});
    chip.set_reset(true);
    chip.set_reset(false);
    commands(chip, {0xAF});
    EXPECT_TRUE(chip.registers().display_on);
}

// The glass of a chip whose RAM holds exactly one set bit, at RAM row r (page
// r / 8, bit r % 8) and column c, after the given commands.
Glass one_pixel(int r, int c, const Bytes &cmds)
{
    Sh1107 chip;
    chip.set_ram(r / 8, c, static_cast<uint8_t>(1 << (r % 8)));
    commands(chip, {0xAF});
    commands(chip, cmds);
    return chip.glass();
}

TEST(Sh1107Test, GlassMapping)
{
    struct Case {
        const char *what;
        Bytes cmds;
        int x, y; // where RAM row 10, column 20 shows
    };
    const Case cases[] = {
        {"power-on mapping", {}, 127 - 10, 20},
        {"segment re-map flips left to right", {0xA1}, 10, 20},
        {"COM scan reversed flips top to bottom", {0xC8}, 127 - 10, 127 - 20},
        {"start line 5 moves column 20 up", {0xDC, 5}, 127 - 10, 15},
        {"start line wraps", {0xDC, 30}, 127 - 10, 118},
        {"offset 3 moves the picture down", {0xD3, 3}, 127 - 10, 23},
        {"offset wraps", {0xD3, 120}, 127 - 10, 12},
    };
    for (const Case &c : cases) {
        const Glass g = one_pixel(10, 20, c.cmds);
        EXPECT_EQ(lit_count(g), 1) << c.what;
        EXPECT_TRUE(g.at(c.x, c.y)) << c.what;
    }
}

// Modules as sold: the glass wired from another COM line, or mirrored. Each
// shows RAM row 10, column 20 away from where the power-on mapping puts it
// (127 - 10, 20), and the command that matches the wiring puts it back.
TEST(Sh1107Test, ModuleWiringMovesThePictureAndItsCommandPutsItBack)
{
    struct Case {
        const char *what;
        Sh1107::Wiring wiring;
        int x, y;      // where the pixel shows with the power-on mapping
        Bytes matching; // the commands that put it at (117, 20)
    };
    const Case cases[] = {
        {"top line on COM 32", {32, false, false}, 117, 20 - 32 + 128, {0xD3, 32}},
        {"top line on COM 100", {100, false, false}, 117, 20 - 100 + 128, {0xD3, 100}},
        {"mirrored left to right", {0, true, false}, 10, 20, {0xA1}},
        {"mirrored top to bottom", {0, false, true}, 117, 107, {0xC8}},
        {"mirrored both ways", {0, true, true}, 10, 107, {0xA1, 0xC8}},
    };
    for (const Case &c : cases) {
        for (bool matched : {false, true}) {
            Sh1107 chip;
            chip.set_wiring(c.wiring);
            chip.set_ram(10 / 8, 20, static_cast<uint8_t>(1 << (10 % 8)));
            commands(chip, {0xAF});
            if (matched)
                commands(chip, c.matching);
            const Glass &g = chip.glass();
            EXPECT_EQ(lit_count(g), 1) << c.what;
            EXPECT_TRUE(matched ? g.at(117, 20) : g.at(c.x, c.y)) << c.what << (matched ? ", matched" : "");
        }
    }
    // A change of wiring alone shows at once.
    Sh1107 chip;
    chip.set_ram(1, 20, 0x04);
    commands(chip, {0xAF});
    ASSERT_TRUE(chip.glass().at(117, 20));
    chip.set_wiring({0, true, false});
    EXPECT_TRUE(chip.glass().at(10, 20));
}

TEST(Sh1107Test, GlassStates)
{
    EXPECT_EQ(lit_count(one_pixel(10, 20, {0xAE})), 0) << "display off";
    EXPECT_EQ(lit_count(one_pixel(10, 20, {0xA7})), 128 * 128 - 1) << "reverse";
    EXPECT_EQ(lit_count(one_pixel(10, 20, {0xA5})), 128 * 128) << "entire on";
    EXPECT_EQ(lit_count(one_pixel(10, 20, {0xA7, 0xA5})), 128 * 128) << "entire on wins over reverse";
    EXPECT_EQ(lit_count(one_pixel(10, 20, {0xA5, 0xA4})), 1) << "back to RAM";
    // Multiplex 16: only the first 16 lines are driven; the rest stay dark.
    EXPECT_EQ(lit_count(one_pixel(10, 20, {0xA8, 0x0F})), 0);
    EXPECT_EQ(lit_count(one_pixel(10, 20, {0xA8, 0x0F, 0xA7})), 16 * 128);
    EXPECT_EQ(lit_count(one_pixel(10, 20, {0xA8, 0x0F, 0xDC, 10})), 1);
    EXPECT_EQ(one_pixel(10, 20, {0x81, 0x00}).contrast, 0x00);
}

namespace {

// The glass pixel by pixel, as the datasheet's mapping reads: screen x is
// segment 127 - x, re-mapped or not to a RAM row; screen y a common line,
// scanned either way, shifted by the offset and reading the column the start
// line gives.
Glass glass_pixel_by_pixel(const Sh1107 &chip)
{
    const Sh1107::Registers &r = chip.registers();
    Glass g;
    g.contrast = r.contrast;
    if (!r.display_on)
        return g;
    for (int y = 0; y < Glass::kSize; y++) {
        const int com = r.com_reversed ? 127 - y : y;
        const int line = (com - r.offset + 128) % 128;
        if (line > r.multiplex)
            continue;
        const int column = (r.start_line + line) % 128;
        for (int x = 0; x < Glass::kSize; x++) {
            const int segment = 127 - x;
            const int row = r.segment_remap ? 127 - segment : segment;
            const bool on = r.entire_on || (((chip.ram(row / 8, column) >> (row % 8)) & 1) != 0) != r.reverse;
            g.lit[static_cast<size_t>(y * Glass::kSize + x)] = on ? 1 : 0;
        }
    }
    return g;
}

void fill_ram(Sh1107 &chip, uint32_t seed)
{
    for (int p = 0; p < Sh1107::kPages; p++)
        for (int c = 0; c < Sh1107::kColumns; c++) {
            seed = seed * 1103515245u + 12345u;
            chip.set_ram(p, c, static_cast<uint8_t>(seed >> 16));
        }
}

} // namespace

TEST(Sh1107Test, GlassOfAnyPictureUnderEveryMappingIsThePixelByPixelOne)
{
    const Bytes settings[] = {
        {},           {0xA1},       {0xC8},       {0xA1, 0xC8}, {0xDC, 37},         {0xD3, 90},
        {0xA8, 0x3F}, {0xA8, 0x3F, 0xD3, 100, 0xDC, 5}, {0xA7},  {0xA5},  {0xA7, 0xA1, 0xC8},
        {0x81, 0x10}, {0xAE},
    };
    for (const Bytes &cmds : settings) {
        Sh1107 chip;
        fill_ram(chip, static_cast<uint32_t>(cmds.size() * 7 + 1));
        commands(chip, {0xAF});
        commands(chip, cmds);
        EXPECT_TRUE(chip.glass() == glass_pixel_by_pixel(chip)) << "after " << testing::PrintToString(cmds);
    }
}

// The glass is worked out again only after a change: each kind of change on
// one chip must show.
TEST(Sh1107Test, GlassFollowsEveryChangeOfRamAndRegisters)
{
    Sh1107 chip;
    fill_ram(chip, 3);
    const struct {
        const char *what;
        std::function<void()> change;
    } steps[] = {
        {"display on", [&] { commands(chip, {0xAF}); }},
        {"data in page addressing", [&] { send(chip, {0x80, 0xB3, 0x40, 0xFF, 0x00, 0xFF}); }},
        {"data in vertical addressing", [&] { send(chip, {0x80, 0x21, 0x80, 0x05, 0x80, 0x12, 0x40, 1, 2, 3}); }},
        {"one data byte of a pair", [&] { send(chip, {0xC0, 0x81}); }},
        {"RAM set directly", [&] { chip.set_ram(9, 77, 0x5A); }},
        {"re-map", [&] { commands(chip, {0xA1}); }},
        {"scan reversed", [&] { commands(chip, {0xC8}); }},
        {"start line", [&] { commands(chip, {0xDC, 12}); }},
        {"offset", [&] { commands(chip, {0xD3, 3}); }},
        {"multiplex", [&] { commands(chip, {0xA8, 0x20}); }},
        {"reverse", [&] { commands(chip, {0xA7}); }},
        {"contrast", [&] { commands(chip, {0x81, 0x42}); }},
        {"entire on", [&] { commands(chip, {0xA5}); }},
        {"entire on off", [&] { commands(chip, {0xA4}); }},
        {"reset", [&] { chip.set_reset(true); }},
        {"out of reset, on", [&] {
             chip.set_reset(false);
             commands(chip, {0xAF});
         }},
        {"display off", [&] { commands(chip, {0xAE}); }},
    };
    Glass before = chip.glass();
    for (const auto &step : steps) {
        step.change();
        const Glass now = chip.glass();
        EXPECT_TRUE(now == glass_pixel_by_pixel(chip)) << step.what;
        EXPECT_FALSE(now == before) << step.what << " shows no change: the step tests nothing";
        before = now;
    }
}
