// The doctor's checks: why a panel stays dark, one line a check, each with
// what to do about it. They run in order, also after one has failed; a check
// that needs what an earlier one found missing says so and is not run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ostrel/panel.h"

namespace doctor {

enum class Verdict { ok, warn, fail };

// One check's line and its fix lines, as printed.
struct Line {
    Verdict verdict;
    std::string text;
    std::vector<std::string> fixes;
};

// What is printed, in order: check lines and plain lines (the scan's table).
class Report {
public:
    explicit Report(FILE *out) : out_(out) {}
    void add(Verdict verdict, const std::string &text, std::vector<std::string> fixes = {});
    void ok(const std::string &text) { add(Verdict::ok, text); }
    void warn(const std::string &text, std::vector<std::string> fixes = {}) { add(Verdict::warn, text, std::move(fixes)); }
    void fail(const std::string &text, std::vector<std::string> fixes = {}) { add(Verdict::fail, text, std::move(fixes)); }
    void plain(const std::string &text);
    bool failed() const { return failed_; }

private:
    FILE *out_;
    bool failed_ = false;
};

struct Options {
    std::string config;    // --config FILE; "": the usual places
    std::string bus;       // --bus i2c|spi; "": as configured
    bool scan = false;     // --scan: every address 0x08 to 0x77
};

// The settings the checks found and the test transaction uses: the config
// file's (an 8-bit address put right, reported), the options' over them.
struct Found {
    ostrel_panel_config config{};
    bool bus_usable = false;   // the panel's bus device opened
    bool board_started = false;
    bool panel_answers = false; // I2C: the configured address acknowledged
};

// Checks 1 to 6 on the board the config chooses; the board stays started
// (board_started) for the test transaction that follows.
Found run_checks(const Options &options, Report &report);

// The board run_checks started, stopped (nothing when none was).
void release_board();

} // namespace doctor
