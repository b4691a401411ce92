// The command line of the panel tools (ostrel-show, ostrel-stats): reading
// options one by one, and the panel options they all take.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tool {

struct PanelArgs;

// Walks argv: "--name value" and "--name=value" alike.
class Args {
public:
    Args(int argc, const char *const *argv) : argc_(argc), argv_(argv) {}
    // Moves to the next argument; false after the last.
    bool next();
    // The option (before any '='), or the whole argument.
    const std::string &name() const { return name_; }
    // Whether the argument carried "=value" (an error for a flag).
    bool has_inline_value() const { return inline_value_.has_value(); }
    // The option's value: after '=', else the next argument. Empty with
    // error() set when there is none.
    std::optional<std::string> value();
    const std::string &error() const { return error_; }
    // Records a usage error; the first one stays.
    void fail(const std::string &message)
    {
        if (error_.empty())
            error_ = message;
    }
    bool failed() const { return !error_.empty(); }

    // Moves to the next argument the tool reads itself, taking -h, --help
    // (help set) and the panel options on the way. False at the end, after
    // --help and after a usage error.
    bool next_own(PanelArgs &panel, bool &help);
    // The argument is not one of the tool's: an unknown option, or an
    // argument where only options go (hint added to that message).
    void fail_unknown(const std::string &hint = "");

private:
    int argc_;
    const char *const *argv_;
    int i_ = 0;
    std::string name_;
    std::optional<std::string> inline_value_;
    std::string error_;
};

// A whole number in decimal, lo to hi.
std::optional<uint64_t> whole_number(std::string_view text, uint64_t lo, uint64_t hi);

// The panel options: --config FILE, and settings over the file's.
struct PanelArgs {
    std::string config;                                       // "": search the usual places
    std::vector<std::pair<std::string, std::string>> settings; // panel.conf keys, in the order given
    bool has(std::string_view key) const;
};

// Takes the option args is at when it is a panel option: true when taken
// (a bad value then recorded in args), false when it is not one.
bool take_panel_option(Args &args, PanelArgs &panel);

// The synopsis of the panel options and their lines for --help.
extern const char kPanelSynopsis[];
extern const char kPanelHelp[];

} // namespace tool
