// Test fixture: a freshly powered simulated board in virtual time, with the
// call trace and a log of the I2C writes kept in memory, and helpers to look
// at what happened.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board.h"

class SimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Powers the board on again with these settings (virtual clock, no view).
    void reconfigure(sim::Settings settings);

    sim::Board &board() { return sim::Board::instance(); }
    sim::Sh1107 &panel() { return board().module().chip(); }

    // The trace lines recorded since the last call.
    std::vector<std::string> take_trace();
    // The I2C writes logged since the last call.
    std::vector<sim::I2cWrite> take_writes();

private:
    size_t trace_seen_ = 0;
    size_t writes_seen_ = 0;
};

// Settings for tests: virtual clock, no bus time unless asked, no view.
sim::Settings test_settings();

// The bytes of each write, in order.
std::vector<std::vector<uint8_t>> payloads(const std::vector<sim::I2cWrite> &writes);
