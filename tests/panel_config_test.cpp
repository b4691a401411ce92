// The panel's settings: by key, and from a file, as a user writes one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ostrel/panel.h"
#include "ostrel/panel.hpp"
#include "run_process.h"

namespace {

// Hands out a fresh struct by value, so each caller can change its settings without touching those
// of another test.
ostrel_panel_config defaults()
{
    ostrel_panel_config c;
    ostrel_panel_config_defaults(&c);
    return c;
}

// Compares raw bytes, with any padding and whatever stands in board after its NUL. That suits its
// one use, a config against its own copy, where even a stray byte written by a refused set must
// show.
bool same(const ostrel_panel_config &a, const ostrel_panel_config &b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

// Binary mode puts "\r\n" and an embedded NUL on disk as given, which the line-end and NUL cases
// need. The stream is a temporary: it is flushed and closed at the end of its statement, so the
// file is whole before the path goes back.
std::string write_conf(const std::string &name, const std::string &text)
{
    const std::string path = scratch_dir("conf") + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// 0 or 1, and the message.
std::pair<int, std::string> load(ostrel_panel_config &c, const std::string &path)
{
    // The buffer starts with a marker, and its text is passed on only when the load fails. A
    // success therefore gives an empty message whatever the buffer holds, and a failure that wrote
    // no message would show as "untouched".
    char err[256] = "untouched";
    const int r = ostrel_panel_config_load(&c, path.c_str(), err, sizeof err);
    return {r, r ? err : ""};
}

} // namespace

TEST(PanelConfigTest, DefaultsAreTheModuleAsThePartDrivesIt)
{
    const ostrel_panel_config c = defaults();
    EXPECT_STREQ(c.board, "");
    EXPECT_EQ(c.bus, OSTREL_PANEL_BUS_I2C);
    EXPECT_EQ(c.i2c_bus, 1);
    EXPECT_EQ(c.address, 0x3C);
    EXPECT_EQ(c.i2c_hz, 0u);
    EXPECT_EQ(c.spi_hz, 4000000u);
    EXPECT_EQ(std::make_tuple(c.rst_pin, c.dc_pin, c.cs_pin), std::make_tuple(27, 25, 8));
    EXPECT_EQ(std::make_tuple(c.offset, c.start_line, c.multiplex, c.clock_divide, c.dcdc, c.contrast),
              std::make_tuple(0, 0, 128, 0x41, 0x8A, 0));
    EXPECT_EQ(std::make_tuple(c.flip_x, c.flip_y, c.rotate, c.invert, c.keep_on_exit), std::make_tuple(0, 0, 0, 0, 0));
}

TEST(PanelConfigTest, EachKeyTakesItsValuesInDecimalOrHexAndRefusesOthers)
{
    struct Case {
        const char *key, *value;
        bool taken;
    };
    // Mostly pairs at the edge of a range: offset takes 127 and refuses 128, multiplex takes 1 and
    // refuses 0 and 129. Zero is a value for i2c_hz but not for spi_hz. Numbers must fill the
    // whole string, so " 5", "5 ", "0x" and "1e2" are refused, as is one too long for an integer.
    // Keys and words are matched by case.
    const Case cases[] = {
        {"board", "sim", true},        {"board", "", false},          {"board", "Sim!", false},
        {"bus", "spi", true},          {"bus", "SPI", false},         {"bus", "usb", false},
        {"i2c_bus", "0", true},        {"i2c_bus", "256", false},     {"address", "0x3D", true},
        {"address", "61", true},       {"address", "0x3d", true},     {"address", "0x78", false},
        {"address", "0x3E", false},    {"i2c_hz", "0", true},         {"i2c_hz", "400000", true},
        {"i2c_hz", "10000001", false}, {"spi_hz", "0", false},        {"spi_hz", "0x7A1200", true},
        {"rst_pin", "53", true},       {"rst_pin", "54", false},      {"dc_pin", "-1", false},
        {"offset", "127", true},       {"offset", "128", false},      {"start_line", "0x7F", true},
        {"multiplex", "1", true},      {"multiplex", "0", false},     {"multiplex", "129", false},
        {"clock_divide", "0xF0", true}, {"dcdc", "0x100", false},     {"contrast", "255", true},
        {"contrast", "256", false},    {"contrast", " 5", false},     {"contrast", "5 ", false},
        {"contrast", "0x", false},     {"contrast", "1e2", false},    {"contrast", "99999999999999999999", false},
        {"flip_x", "1", true},         {"flip_x", "2", false},        {"flip_y", "yes", false},
        {"rotate", "90", true},        {"rotate", "45", false},       {"rotate", "360", false},
        {"invert", "1", true},         {"keep_on_exit", "1", true},   {"keep_on_exit", "true", false},
        {"colour", "1", false},        {"Contrast", "1", false},      {"", "1", false},
    };
    for (const Case &k : cases) {
        // Starts from the defaults for each case, so what an earlier case set cannot hide a value
        // that was dropped.
        ostrel_panel_config c = defaults();
        const ostrel_panel_config before = c;
        EXPECT_EQ(ostrel_panel_config_set(&c, k.key, k.value), k.taken ? 0 : 1) << k.key << " = '" << k.value << "'";
        // A refused value must leave the struct byte for byte as it was. A taken one must change
        // it, except "0": i2c_hz is 0 by default, so setting it to 0 rightly changes nothing.
        if (!k.taken)
            EXPECT_TRUE(same(c, before)) << k.key << ": a refused value changed the config";
        else
            EXPECT_FALSE(same(c, before) && std::string(k.value) != "0") << k.key << ": taken but not set";
    }
    // Several keys on one config: each set must land in its own field and leave the earlier ones
    // alone. 0x7A1200 is 8000000, so the hex digits are checked by value and not just accepted.
    ostrel_panel_config c = defaults();
    ASSERT_EQ(ostrel_panel_config_set(&c, "address", "0x3D"), 0);
    ASSERT_EQ(ostrel_panel_config_set(&c, "spi_hz", "0x7A1200"), 0);
    ASSERT_EQ(ostrel_panel_config_set(&c, "multiplex", "64"), 0);
    ASSERT_EQ(ostrel_panel_config_set(&c, "board", "linux"), 0);
    EXPECT_EQ(c.address, 0x3D);
    EXPECT_EQ(c.spi_hz, 8000000u);
    EXPECT_EQ(c.multiplex, 64);
    EXPECT_STREQ(c.board, "linux");
    // A null config, key or value is refused with the same 1 as a bad value.
    EXPECT_EQ(ostrel_panel_config_set(nullptr, "contrast", "1"), 1);
    EXPECT_EQ(ostrel_panel_config_set(&c, nullptr, "1"), 1);
    EXPECT_EQ(ostrel_panel_config_set(&c, "contrast", nullptr), 1);
}

TEST(PanelConfigTest, FileOfKeyValueLinesWithCommentsAndBlanks)
{
    // Each line brings another form a hand-written file can have: a carriage return before the
    // line end, a comment after the value, tabs and spaces around the key and the equals sign, or
    // none at all, and a last line that just stops.
    const std::string path = write_conf("panel.conf", "# a 0x3D module, mounted upside down\n"
                                                      "\n"
                                                      "address = 0x3D\r\n"
                                                      "   rotate=180   # on its back\n"
                                                      "\tcontrast =\t0x80\n"
                                                      "offset = 32"); // no line end at the end
    ostrel_panel_config c = defaults();
    ASSERT_EQ(load(c, path), std::make_pair(0, std::string()));
    EXPECT_EQ(c.address, 0x3D);
    EXPECT_EQ(c.rotate, 180);
    EXPECT_EQ(c.contrast, 0x80);
    EXPECT_EQ(c.offset, 32);
    EXPECT_EQ(c.dcdc, 0x8A) << "keys not in the file keep their values";
}

TEST(PanelConfigTest, FaultyFileNamesFileAndLine)
{
    struct Case {
        std::string text, message; // message after "PATH:"
    };
    const Case cases[] = {
        {"contrast = 9\ncolour = red\n", "2: unknown key 'colour'"},
        {"\n# x\naddress = 0x78\n", "3: bad value '0x78' for address: expected 0x3C or 0x3D"},
        {"rotate 90\n", "1: expected key = value, not 'rotate 90'"},
        {"contrast =\n", "1: bad value '' for contrast: expected a number from 0 to 255"},
        {"= 5\n", "1: unknown key ''"},
        {"contrast = 1\n" + std::string(5000, 'x') + "\n", "2: line longer than 1024 characters"},
        {std::string("contrast = 1\0\n", 15), "1: a NUL byte: not a text file"},
    };
    for (const Case &k : cases) {
        const std::string path = write_conf("bad.conf", k.text);
        ostrel_panel_config c = defaults();
        const auto [r, message] = load(c, path);
        EXPECT_EQ(r, 1) << k.message;
        EXPECT_EQ(message, path + ":" + k.message);
    }
    // The lines before the faulty one are taken.
    ostrel_panel_config c = defaults();
    load(c, write_conf("bad.conf", "contrast = 9\nflip_x = 2\n"));
    EXPECT_EQ(c.contrast, 9);
    EXPECT_EQ(c.flip_x, 0);
}

TEST(PanelConfigTest, UnreadableFileAndSmallOrMissingErrorBuffer)
{
    ostrel_panel_config c = defaults();
    const std::string missing = scratch_dir("conf") + "/none.conf";
    EXPECT_EQ(load(c, missing), std::make_pair(1, missing + ": No such file or directory"));
    // On Linux a directory can be opened for reading and fails only when read, so this covers an
    // error that comes later than that of the missing file.
    const std::string dir = scratch_dir("conf");
    EXPECT_EQ(load(c, dir), std::make_pair(1, dir + ": Is a directory"));
    // Six bytes hold five characters and the NUL. The x's make sure that the text compared below
    // was written by the load.
    char tiny[6] = "xxxxx";
    EXPECT_EQ(ostrel_panel_config_load(&c, missing.c_str(), tiny, sizeof tiny), 1);
    EXPECT_EQ(std::string(tiny), missing.substr(0, 5)) << "cut to fit, with its NUL";
    // With no buffer at all, the return value alone tells of the failure.
    EXPECT_EQ(ostrel_panel_config_load(&c, missing.c_str(), nullptr, 0), 1);
    EXPECT_EQ(ostrel_panel_config_load(&c, nullptr, tiny, sizeof tiny), 1);
}

TEST(PanelConfigTest, CxxWrapperThrowsWithTheMessage)
{
    ostrel::PanelConfig config;
    // set returns the config, so calls chain, and the arrow reaches the fields of the C struct.
    config.set("rotate", "270").set("invert", "1");
    EXPECT_EQ(config->rotate, 270);
    EXPECT_EQ(config->invert, 1);
    EXPECT_THROW(config.set("rotate", "1"), ostrel::Error);
    const std::string path = write_conf("bad.conf", "flip_y = 3\n");
    try {
        // The exception carries the same path, line and reason as the C function's buffer. FAIL is
        // reached only if load returns normally.
        config.load(path);
        FAIL() << "no exception";
    } catch (const ostrel::Error &e) {
        EXPECT_EQ(std::string(e.what()), path + ":1: bad value '3' for flip_y: expected 0 or 1");
    }
}
