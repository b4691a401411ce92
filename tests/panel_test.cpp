// Panel handles on the simulated board: settings as the controller receives
// them, modules as sold, rotations, two panels at once, failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ostrel/panel.h"
#include "ostrel/panel.hpp"
#include "panel_images.h"
#include "sim_fixture.h"

namespace {

// The classic initialisation, as its table gives it.
const std::vector<uint8_t> kPartInit = {0xAE, 0x00, 0x10, 0xBF, 0xDC, 0x00, 0x81, 0x00, 0x21, 0xA0, 0xC0, 0xA4, 0xA6,
                                        0xA8, 0x7F, 0xD3, 0x00, 0xD5, 0x41, 0xD9, 0x22, 0xDB, 0x35, 0xAD, 0x8A};

// Applies the settings in order on top of the defaults, after choosing the simulator, so a test
// can still name another board. Each set is checked here, so a mistyped key shows at once and not
// as a puzzling result on the glass.
ostrel_panel_config config_of(std::initializer_list<std::pair<const char *, const char *>> settings)
{
    ostrel_panel_config c;
    ostrel_panel_config_defaults(&c);
    EXPECT_EQ(ostrel_panel_config_set(&c, "board", "sim"), 0);
    for (auto [key, value] : settings)
        EXPECT_EQ(ostrel_panel_config_set(&c, key, value), 0) << key << " = " << value;
    return c;
}

// Remembers each handle that open() gives out, so a test that an ASSERT ends early still has its
// panels closed.
class PanelTest : public SimTest {
protected:
    void TearDown() override
    {
        // The handles go first, since closing one still uses the board that the base class is
        // about to take down.
        for (ostrel_panel *p : open_)
            ostrel_panel_close(p);
        SimTest::TearDown();
    }

    // Reports a failed open with its message but goes on and returns null, so a test that needs
    // the panel asserts on the result.
    ostrel_panel *open(const ostrel_panel_config &c)
    {
        char err[512] = "";
        ostrel_panel *p = ostrel_panel_open(&c, err, sizeof err);
        EXPECT_NE(p, nullptr) << err;
        if (p)
            open_.push_back(p);
        return p;
    }
    std::string open_fails(const ostrel_panel_config &c)
    {
        char err[512] = "";
        ostrel_panel *p = ostrel_panel_open(&c, err, sizeof err);
        EXPECT_EQ(p, nullptr);
        // A panel that opened against expectation is kept for TearDown, so one wrong result does
        // not leave the board in use.
        if (p)
            open_.push_back(p);
        return err;
    }
    void close(ostrel_panel *p)
    {
        // Forgets the handle before closing it; otherwise TearDown would close it a second time.
        std::erase(open_, p);
        ostrel_panel_close(p);
    }

    // The command bytes of a write in a Co = 0 command stream.
    static std::vector<uint8_t> commands_of(const sim::I2cWrite &w)
    {
        // The first byte of an I2C write says what follows, and 0x00 means commands up to the end.
        // Other writes give an empty list, so picture data never passes for a command sequence.
        if (w.bytes.empty() || w.bytes[0] != 0x00)
            return {};
        return {w.bytes.begin() + 1, w.bytes.end()};
    }

    // Returned by value: a test holds the glass as it was at the call, whatever is sent
    // afterwards.
    sim::Glass glass1() { return board().module().chip().glass(); }
    sim::Glass glass2() { return board().module2().chip().glass(); }

private:
    // The handles that are still open. open() and open_fails() add to it, close() takes out.
    std::vector<ostrel_panel *> open_;
};

} // namespace

TEST_F(PanelTest, EachSettingReachesTheInitialisation)
{
    // Indexes count from 0 through kPartInit: the command 0x81 is at 6, so its value, the
    // contrast, is at 7.
    struct Case {
        const char *key, *value;
        std::vector<std::pair<size_t, uint8_t>> changed; // index in the classic sequence, byte
    };
    // Multiplex is sent as one less than the setting, so 64 becomes 0x3F. Half a turn is both
    // flips, 0xA1 and 0xC8. A quarter turn is not a matter for the controller: 90 leaves the
    // sequence as it is and 270 sends the bytes of 180, and the rest of the turning is in the
    // picture data.
    const Case cases[] = {
        {"contrast", "0", {}},
        {"start_line", "5", {{5, 0x05}}},
        {"contrast", "0x80", {{7, 0x80}}},
        {"flip_x", "1", {{9, 0xA1}}},
        {"flip_y", "1", {{10, 0xC8}}},
        {"rotate", "90", {}},
        {"rotate", "180", {{9, 0xA1}, {10, 0xC8}}},
        {"rotate", "270", {{9, 0xA1}, {10, 0xC8}}},
        {"invert", "1", {{12, 0xA7}}},
        {"multiplex", "64", {{14, 0x3F}}},
        {"offset", "32", {{16, 0x20}}},
        {"offset", "0", {}},
        {"clock_divide", "0xF0", {{18, 0xF0}}},
        {"dcdc", "0x8B", {{24, 0x8B}}},
    };
    for (const Case &k : cases) {
        reconfigure(test_settings());
        ostrel_panel *p = open(config_of({{k.key, k.value}}));
        ASSERT_NE(p, nullptr);
        // The whole sequence is compared, not just the changed byte, so a setting that also
        // disturbs another command is caught.
        std::vector<uint8_t> expected = kPartInit;
        for (auto [i, b] : k.changed)
            expected[i] = b;
        const std::vector<sim::I2cWrite> w = take_writes();
        // The start-up is two writes: the settings together in one, then 0xAF alone, which turns
        // the display on once they are in place.
        ASSERT_EQ(w.size(), 2u) << k.key;
        EXPECT_EQ(commands_of(w[0]), expected) << k.key << " = " << k.value;
        EXPECT_EQ(commands_of(w[1]), std::vector<uint8_t>{0xAF});
        EXPECT_EQ(w[0].address, 0x3C);
        close(p);
    }
    // Along a reversed scan the offset goes the other way.
    reconfigure(test_settings());
    // Byte 16 is the offset. Counted from the other end of the 128 lines, 32 becomes 128 - 32 =
    // 96.
    open(config_of({{"offset", "32"}, {"flip_y", "1"}}));
    EXPECT_EQ(commands_of(take_writes().at(0)).at(16), 96);
    // Flip and half a turn undo each other.
    reconfigure(test_settings());
    // Half a turn mirrors both ways and flip_x mirrors the columns once more. The columns are then
    // back at 0xA0, and the rows stay reversed at 0xC8.
    open(config_of({{"flip_x", "1"}, {"rotate", "180"}}));
    const std::vector<uint8_t> init = commands_of(take_writes().at(0));
    EXPECT_EQ(init.at(9), 0xA0);
    EXPECT_EQ(init.at(10), 0xC8);
}

TEST_F(PanelTest, ResetPinsAddressAndClock)
{
    sim::Settings s = test_settings();
    // Gives the module a fixed address, so it answers at 0x3D whatever the level of D/C.
    s.module.address = 0x3D;
    reconfigure(s);
    ostrel_panel *p = open(config_of({{"address", "0x3D"}, {"i2c_hz", "400000"}}));
    ASSERT_NE(p, nullptr);
    for (const sim::I2cWrite &w : take_writes())
        EXPECT_EQ(w.address, 0x3D);
    // The clock that comes out need not be exactly the one asked for, so 1 % is allowed here. The
    // handle must then report the real rate, hence the exact comparison on the next line.
    EXPECT_NEAR(board().i2c_hz(), 400000, 4000);
    EXPECT_EQ(ostrel_panel_bus_hz(p), board().i2c_hz());
    // The reset: high, low, high, 100 ms each, on the configured pin.
    std::vector<std::string> rst;
    // Keeps only the reset pin's writes and the 100 ms waits, in their order; the other lines of
    // the start-up would make the comparison depend on things that do not matter here.
    for (const std::string &line : take_trace())
        if (line.rfind("write 27 ", 0) == 0 || line.rfind("delay 100", 0) == 0)
            rst.push_back(line);
    EXPECT_EQ(rst, (std::vector<std::string>{"write 27 1", "delay 100", "write 27 0", "delay 100", "write 27 1",
                                             "delay 100"}));
}

TEST_F(PanelTest, AddressSelectOfTheModuleFollowsTheAddress)
{
    // The module takes its address from D/C (SA0): the handle drives it high.
    ostrel_panel *p = open(config_of({{"address", "0x3D"}}));
    ASSERT_NE(p, nullptr);
    // GPIO 25 is the default dc_pin.
    EXPECT_TRUE(board().gpio().level(25));
    const PanelImage im = random_image(5);
    // The pin has to stay high for as long as the panel is in use, so a picture is sent too: a
    // module that went back to 0x3C would no longer acknowledge.
    EXPECT_EQ(ostrel_panel_show(p, im.data()), 0) << ostrel_panel_error(p);
    EXPECT_TRUE(lit_equal(glass1(), expected_glass(im)));
    close(p);
    // A module whose address is strapped no longer follows D/C.
    sim::Settings s = test_settings();
    // Fixed at 0x3C, the module ignores the high D/C pin, and nothing answers at the address the
    // handle was told to use.
    s.module.address = 0x3C;
    reconfigure(s);
    EXPECT_EQ(open_fails(config_of({{"address", "0x3D"}})).rfind("the panel does not answer at 0x3D", 0), 0u);
}

TEST_F(PanelTest, ImageUprightAndTurnedAsAskedOnTheGlass)
{
    const PanelImage im = random_image(11);
    struct Case {
        int rotate;
        bool flip_x, flip_y, invert;
    };
    // The flips are combined with quarter and half turns as well as tried alone, since a wrong
    // order of mirroring and turning gives the right picture for some of these and not for others.
    const Case cases[] = {{0, false, false, false}, {90, false, false, false}, {180, false, false, false},
                          {270, false, false, false}, {0, true, false, false},  {0, false, true, true},
                          {90, true, false, false},   {270, false, true, false}, {180, true, true, false}};
    for (const Case &k : cases) {
        reconfigure(test_settings());
        const std::string rotate = std::to_string(k.rotate);
        ostrel_panel *p = open(config_of({{"rotate", rotate.c_str()},
                                          {"flip_x", k.flip_x ? "1" : "0"},
                                          {"flip_y", k.flip_y ? "1" : "0"},
                                          {"invert", k.invert ? "1" : "0"}}));
        ASSERT_NE(p, nullptr);
        // The three functions have the same signature and must leave the same glass; they differ
        // in what they send for it.
        for (auto show : {ostrel_panel_show, ostrel_panel_show_full, ostrel_panel_show_bytes}) {
            // Without another picture in between, the second and third functions would find the
            // glass right already, left by the one before, and pass without having drawn anything.
            ostrel_panel_show(p, random_image(99).data()); // something else first
            ASSERT_EQ(show(p, im.data()), 0) << ostrel_panel_error(p);
            EXPECT_TRUE(lit_equal(glass1(), expected_glass(im, k.rotate, k.flip_x, k.flip_y, k.invert)))
                << "rotate " << k.rotate << " flip_x " << k.flip_x << " flip_y " << k.flip_y;
        }
        close(p);
    }
}

TEST_F(PanelTest, ModulesAsSoldAreWrongWithTheDefaultsAndRightWithTheirSettings)
{
    // Each module is tried twice, and the first try has to come out wrong. Otherwise a simulator
    // that ignored com or mirror_x would let the second try pass without the settings doing
    // anything.
    struct Case {
        const char *what;
        sim::Settings::Module module;
        std::initializer_list<std::pair<const char *, const char *>> settings;
    };
    // Fields that are not set below keep the defaults of Module, so each variable differs from a
    // plain module only in what its name says.
    sim::Settings::Module com32, mirror_x, mirror_y, mirror_xy, at_3d, com32_mirror_y, com32_mirror_xy;
    com32.com = 32;
    com32_mirror_y.com = com32_mirror_xy.com = 32;
    com32_mirror_y.mirror_y = com32_mirror_xy.mirror_y = com32_mirror_xy.mirror_x = true;
    mirror_x.mirror_x = true;
    mirror_y.mirror_y = true;
    mirror_xy.mirror_x = mirror_xy.mirror_y = true;
    at_3d.address = 0x3D;
    // A module mirrored both ways needs just rotate 180, which sends the same two commands as both
    // flips.
    const Case cases[] = {
        {"glass from COM 32", com32, {{"offset", "32"}}},
        {"mirrored left to right", mirror_x, {{"flip_x", "1"}}},
        {"mirrored top to bottom", mirror_y, {{"flip_y", "1"}}},
        {"mirrored both ways", mirror_xy, {{"rotate", "180"}}},
        {"strapped for 0x3D", at_3d, {{"address", "0x3D"}}},
        {"from COM 32, mirrored top to bottom", com32_mirror_y, {{"offset", "32"}, {"flip_y", "1"}}},
        {"from COM 32, mirrored both ways", com32_mirror_xy, {{"offset", "32"}, {"rotate", "180"}}},
    };
    const PanelImage im = random_image(21);
    for (const Case &k : cases) {
        sim::Settings s = test_settings();
        s.module = k.module;
        reconfigure(s);
        // Opens directly and not through open(), because null is a valid outcome here: the module
        // at 0x3D does not answer at the default address. The others open and show a wrong
        // picture.
        char err[512] = "";
        const ostrel_panel_config defaults = config_of({});
        if (ostrel_panel *p = ostrel_panel_open(&defaults, err, sizeof err)) {
            EXPECT_EQ(ostrel_panel_show(p, im.data()), 0) << k.what;
            EXPECT_FALSE(lit_equal(glass1(), expected_glass(im))) << k.what << ": right without its settings";
            ostrel_panel_close(p);
        } else {
            EXPECT_EQ(std::string(err).rfind("the panel does not answer at 0x3C on I2C bus 1: ", 0), 0u) << err;
        }
        // A new board for the second try, so the picture of the first is not still in the
        // controller's memory.
        reconfigure(s);
        ostrel_panel *p = open(config_of(k.settings));
        ASSERT_NE(p, nullptr) << k.what;
        EXPECT_EQ(ostrel_panel_show(p, im.data()), 0) << k.what;
        EXPECT_TRUE(lit_equal(glass1(), expected_glass(im))) << k.what;
        close(p);
    }
}

TEST_F(PanelTest, TwoPanelsAtOnceEachWithItsPictureAndShadow)
{
    // Panel a stays on I2C in both rounds; b is first its neighbour on that bus, then alone on
    // SPI.
    for (auto bus : {sim::Settings::Panel::I2c, sim::Settings::Panel::Spi}) {
        const char *name = bus == sim::Settings::Panel::I2c ? "i2c" : "spi";
        sim::Settings s = test_settings();
        s.module2 = sim::Settings::Module{};
        // These pins must match the ones b is opened with below. No address is set, so on I2C the
        // module takes it from D/C, and b gets it to 0x3D by holding pin 24 high.
        s.module2->rst = 22, s.module2->dc = 24, s.module2->cs = 7;
        s.module2->bus = bus;
        reconfigure(s);
        ostrel_panel *a = open(config_of({}));
        // One list serves both rounds. The turn by 90 sets b apart from a, so settings that leaked
        // from one handle into the other would show on the glass.
        ostrel_panel *b = open(config_of({{"bus", name}, {"address", "0x3D"}, {"rst_pin", "22"}, {"dc_pin", "24"},
                                          {"cs_pin", "7"}, {"rotate", "90"}, {"spi_hz", "8000000"}}));
        ASSERT_TRUE(a && b) << name;
        if (bus == sim::Settings::Panel::Spi) {
            EXPECT_EQ(ostrel_panel_bus_hz(b), board().spi().hz());
            // 400000 Hz is 5 % of the rate asked for.
            EXPECT_NEAR(board().spi().hz(), 8000000, 400000) << "spi_hz reaches the SPI master";
        }
        const PanelImage one = random_image(1), two = random_image(2);
        ASSERT_EQ(ostrel_panel_show(a, one.data()), 0) << ostrel_panel_error(a);
        ASSERT_EQ(ostrel_panel_show(b, two.data()), 0) << ostrel_panel_error(b);
        EXPECT_TRUE(lit_equal(glass1(), expected_glass(one))) << name;
        EXPECT_TRUE(lit_equal(glass2(), expected_glass(two, 90))) << name;
        // Each knows what its own panel holds: the same picture again sends
        // nothing, another one only its changes.
        const uint64_t a_bits = ostrel_panel_bit_times(a), b_bits = ostrel_panel_bit_times(b);
        ASSERT_EQ(ostrel_panel_show(a, one.data()), 0);
        // No bit times were added, so the repeated picture sent nothing at all.
        EXPECT_EQ(ostrel_panel_bit_times(a), a_bits) << name;
        PanelImage changed = two;
        // Flips one pixel: at 16 bytes a row, byte 700 is byte 12 of row 43. Sending the full 2048
        // bytes would take at least 16384 bit times, so the limit of 200 further down leaves room
        // for addressing but not for a whole frame.
        changed[700] ^= 0x10;
        ASSERT_EQ(ostrel_panel_show(b, changed.data()), 0);
        EXPECT_GT(ostrel_panel_bit_times(b), b_bits);
        EXPECT_LT(ostrel_panel_bit_times(b) - b_bits, 200u) << name << ": one byte changed";
        EXPECT_TRUE(lit_equal(glass2(), expected_glass(changed, 90)));
        EXPECT_TRUE(lit_equal(glass1(), expected_glass(one))) << name << ": the other panel is left alone";
        // Closing one leaves the other working.
        close(a);
        // The board is shared, so closing a must not release what b still needs. A command sent
        // and seen on b's glass proves that it did not.
        ASSERT_EQ(ostrel_panel_set_invert(b, 1), 0) << ostrel_panel_error(b);
        EXPECT_TRUE(lit_equal(glass2(), expected_glass(changed, 90, false, false, true)));
        close(b);
    }
}

TEST_F(PanelTest, CloseTurnsTheDisplayOffUnlessKeptOn)
{
    const PanelImage im = random_image(3);
    // "0" is the default, and closing then sends the display to dark; with "1" the last picture
    // has to stay on the glass after the handle is gone.
    for (const char *keep : {"0", "1"}) {
        reconfigure(test_settings());
        ostrel_panel *p = open(config_of({{"keep_on_exit", keep}}));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(ostrel_panel_show(p, im.data()), 0);
        close(p);
        if (keep[0] == '1')
            EXPECT_TRUE(lit_equal(glass1(), expected_glass(im)));
        else
            EXPECT_TRUE(lit_equal(glass1(), sim::Glass{})) << "dark";
        // The hardware released: CS (GPIO 8, CE0) back with the SPI master
        // as it was found, the I2C pins with theirs, RST still high.
        EXPECT_EQ(board().gpio().function(8), sim::PinFunction::Alt0);
        EXPECT_EQ(board().gpio().function(2), sim::PinFunction::Alt0);
        EXPECT_TRUE(board().gpio().level(27));
    }
}

TEST_F(PanelTest, ControlsAndTheirCommands)
{
    ostrel_panel *p = open(config_of({}));
    ASSERT_NE(p, nullptr);
    // Throws away the writes of the start-up, so the list below holds only what the controls send.
    take_writes();
    EXPECT_EQ(ostrel_panel_set_contrast(p, 0x7F), 0);
    EXPECT_EQ(ostrel_panel_set_power(p, 0), 0);
    EXPECT_EQ(ostrel_panel_set_power(p, 1), 0);
    EXPECT_EQ(ostrel_panel_set_invert(p, 1), 0);
    EXPECT_EQ(ostrel_panel_set_invert(p, 0), 0);
    std::vector<std::vector<uint8_t>> sent;
    for (const sim::I2cWrite &w : take_writes())
        sent.push_back(commands_of(w));
    // Each control is a single write, and contrast sends its command and value together. Power and
    // inversion each have a pair of commands, one for either state.
    EXPECT_EQ(sent, (std::vector<std::vector<uint8_t>>{{0x81, 0x7F}, {0xAE}, {0xAF}, {0xA7}, {0xA6}}));
    EXPECT_EQ(board().module().chip().registers().contrast, 0x7F);
    // The error text is empty as long as no call has failed.
    EXPECT_STREQ(ostrel_panel_error(p), "");
}

TEST_F(PanelTest, EntireDisplayOnLightsEveryPixelWhateverTheRamHolds)
{
    ostrel_panel *p = open(config_of({}));
    ASSERT_NE(p, nullptr);
    const std::vector<uint8_t> dark(OSTREL_PANEL_IMAGE_BYTES, 0);
    ASSERT_EQ(ostrel_panel_show(p, dark.data()), 0);
    take_writes();
    // Reads the glass anew at each call and counts the pixels that are off.
    const auto dark_pixels = [&] {
        const sim::Glass g = glass1();
        return std::count(g.lit.begin(), g.lit.end(), 0);
    };
    // The memory holds only zeros here, so a lit pixel can come only from the command and not from
    // picture data. All 128 * 128 pixels dark again afterwards shows that the memory was not
    // written, and the list at the end that two commands were enough.
    ASSERT_EQ(ostrel_panel_set_entire_on(p, 1), 0) << ostrel_panel_error(p);
    EXPECT_EQ(dark_pixels(), 0);
    ASSERT_EQ(ostrel_panel_set_entire_on(p, 0), 0);
    EXPECT_EQ(dark_pixels(), 128 * 128);
    std::vector<std::vector<uint8_t>> sent;
    for (const sim::I2cWrite &w : take_writes())
        sent.push_back(commands_of(w));
    EXPECT_EQ(sent, (std::vector<std::vector<uint8_t>>{{0xA5}, {0xA4}}));
}

TEST_F(PanelTest, OpenFailsWithTheReasonAndLeavesTheBoardFree)
{
    // The tests write to the fields directly, past the checks of ostrel_panel_config_set, so open
    // has to check the struct itself. Each case starts from a good config and has one fault, so
    // the message can only be about that one.
    ostrel_panel_config bad = config_of({});
    bad.rotate = 45;
    EXPECT_EQ(open_fails(bad), "bad configuration: bad value '45' for rotate: expected 0, 90, 180 or 270");
    bad = config_of({});
    // The struct holds a number and not the text it came from, so 0x78 is reported in decimal as
    // 120.
    bad.address = 0x78;
    EXPECT_EQ(open_fails(bad), "bad configuration: bad value '120' for address: expected 0x3C or 0x3D");
    bad = config_of({});
    bad.contrast = -1;
    EXPECT_EQ(open_fails(bad), "bad configuration: bad value '-1' for contrast: expected a number from 0 to 255");
    bad = config_of({});
    bad.bus = 7;
    EXPECT_EQ(open_fails(bad), "bad configuration: bad value '7' for bus: expected i2c or spi");
    bad = config_of({});
    // Leaves no NUL anywhere in board, so its end has to be found by the size of the array and not
    // by a string function.
    memset(bad.board, 'x', sizeof bad.board);
    EXPECT_EQ(open_fails(bad), "bad configuration: board: not a terminated name");
    // "nosuch" is well formed, so setting it works and only open can tell that there is no such
    // board.
    const std::string unknown = open_fails(config_of({{"board", "nosuch"}}));
    EXPECT_NE(unknown.find("nosuch"), std::string::npos) << unknown;
    EXPECT_NE(unknown.find("sim"), std::string::npos) << "names the boards built in: " << unknown;
    EXPECT_NE(open_fails(config_of({{"i2c_bus", "3"}})).find("bus 3"), std::string::npos);
    // A null config gives a null handle, and there is no buffer for a reason.
    EXPECT_EQ(ostrel_panel_open(nullptr, nullptr, 0), nullptr);

    sim::Settings s = test_settings();
    s.fail = sim::Settings::Fail::NoPanel;
    reconfigure(s);
    EXPECT_EQ(open_fails(config_of({})).rfind("the panel does not answer at 0x3C on I2C bus 1: ", 0), 0u);
    // Released on the way out: the bus pins are as they were found, and a
    // panel that is there opens.
    EXPECT_NE(board().gpio().function(2), sim::PinFunction::Input);
    // A handle that failed to open must not keep the board, or this second open would find it
    // taken.
    reconfigure(test_settings());
    EXPECT_NE(open(config_of({})), nullptr);
}

TEST_F(PanelTest, AWriteNotAcknowledgedIsReportedAndTheNextShowRepairs)
{
    sim::Settings s = test_settings();
    s.fail = sim::Settings::Fail::Nack;
    // One write in the middle of the picture fails: 1 and 2 are the start-up, 3 begins the
    // picture, and 4 is refused. As first and last are both 4, the next show gets through.
    s.nack_first = s.nack_last = 4; // inside the first picture: open takes 2
    reconfigure(s);
    ostrel_panel *p = open(config_of({}));
    ASSERT_NE(p, nullptr);
    const PanelImage im = random_image(8);
    EXPECT_EQ(ostrel_panel_show(p, im.data()), 1);
    EXPECT_EQ(std::string(ostrel_panel_error(p)).rfind("show: the panel does not answer at 0x3C on I2C bus 1: ", 0), 0u)
        << ostrel_panel_error(p);
    EXPECT_FALSE(lit_equal(glass1(), expected_glass(im)));
    // After the failure it is not known what the controller took, so sending only the changes from
    // the last picture could leave gaps. The same image again must therefore be sent although
    // nothing in it changed.
    EXPECT_EQ(ostrel_panel_show(p, im.data()), 0);
    EXPECT_TRUE(lit_equal(glass1(), expected_glass(im))) << "the whole frame again";
}

TEST_F(PanelTest, CxxPanelClosesItselfAndRefusesAWrongSize)
{
    const PanelImage im = random_image(4);
    {
        // The block ends the life of both Panel objects, so that the check after it sees what the
        // destructor did.
        ostrel::PanelConfig config;
        config.set("board", "sim").set("keep_on_exit", "0");
        ostrel::Panel panel(config);
        EXPECT_TRUE(panel.show(im)) << panel.error();
        EXPECT_TRUE(lit_equal(glass1(), expected_glass(im)));
        // 100 bytes are refused by their size, with false and a message and no exception; only the
        // constructor throws.
        const std::vector<uint8_t> short_image(100);
        EXPECT_FALSE(panel.show(short_image));
        EXPECT_EQ(panel.error(), "an image is 2048 bytes, not 100");
        // The handle goes over to moved. The old object then refuses to show but can still be used
        // and destroyed, and the panel is closed once, by its new owner.
        ostrel::Panel moved = std::move(panel);
        EXPECT_FALSE(panel.show(im));
        EXPECT_TRUE(moved.show(im));
    }
    EXPECT_TRUE(lit_equal(glass1(), sim::Glass{})) << "closed: display off";
    ostrel::PanelConfig none;
    none.set("board", "sim");
    sim::Settings s = test_settings();
    s.fail = sim::Settings::Fail::NoPanel;
    reconfigure(s);
    EXPECT_THROW(ostrel::Panel{none}, ostrel::Error);
}

// Two handles, each used from a thread of its own, on one board.
TEST_F(PanelTest, HandlesOfTwoThreadsMeetOnTheBoardSafely)
{
    sim::Settings s = test_settings();
    s.module2 = sim::Settings::Module{};
    s.module2->rst = 22, s.module2->dc = 24, s.module2->cs = 7;
    reconfigure(s);
    ostrel_panel *a = open(config_of({}));
    // No bus is given, so both panels are on I2C and the two threads compete for one bus, where an
    // address set by one must not be used for the other's writes.
    ostrel_panel *b = open(config_of({{"address", "0x3D"}, {"rst_pin", "22"}, {"dc_pin", "24"}, {"cs_pin", "7"}}));
    ASSERT_TRUE(a && b);
    // Each thread counts its failures in a variable of its own, which is read only after the join,
    // so the counters need no lock.
    auto play = [](ostrel_panel *p, uint32_t seed, int &failed) {
        for (uint32_t n = 0; n < 400; n++) {
            failed += ostrel_panel_show(p, random_image(seed + n).data());
            // The wait after each picture gives the other thread a chance to get in between, so
            // the two take turns in many different orders.
            ostrel_panel_delay_us(p, 1000);
        }
    };
    int failed_a = 0, failed_b = 0;
    // std::ref is needed because a thread copies its arguments, and the lambda takes its counter
    // by reference.
    std::thread ta(play, a, 100, std::ref(failed_a)), tb(play, b, 500, std::ref(failed_b));
    ta.join();
    tb.join();
    // The seeds run from 100 to 499 for a and from 500 to 899 for b, so the last pictures are 499
    // and 899. The ranges do not overlap, and a picture that reached the wrong panel would not
    // match.
    EXPECT_EQ(failed_a + failed_b, 0);
    EXPECT_TRUE(lit_equal(glass1(), expected_glass(random_image(499))));
    EXPECT_TRUE(lit_equal(glass2(), expected_glass(random_image(899))));
}
