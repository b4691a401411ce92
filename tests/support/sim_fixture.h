// Test fixture: a freshly powered simulated board in virtual time, with the
// call trace kept in memory, and helpers to look at what happened.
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

private:
    size_t trace_seen_ = 0;
};

// Settings for tests: virtual clock, no bus time unless asked, no view.
sim::Settings test_settings();

// The payload bytes of every acknowledged "i2c-write" line, in order.
std::vector<std::vector<uint8_t>> i2c_writes(const std::vector<std::string> &trace);
