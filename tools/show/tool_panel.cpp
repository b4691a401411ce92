/*
 * Builds a panel's settings in layers on one config, a later layer overriding an earlier one, and
 * turns stop signals into a request that the panel's waits can notice.
 */
#include "tool_panel.h"

#include <signal.h>

namespace tool {

std::string panel_config(const PanelArgs &args, const Settings &before_file, const Settings &after_file,
                         ostrel_panel_config &config)
{
    ostrel_panel_config_defaults(&config);
    const auto apply = [&](const Settings &settings) -> std::string {
        for (const auto &[key, value] : settings)
            if (ostrel_panel_config_set(&config, key.c_str(), value.c_str()) != 0)
                return "the panel takes no " + key + " = " + value;
        return "";
    };
    if (std::string why = apply(before_file); !why.empty())
        return why;
    char path[4096], err[1024];
    const char *file = args.config.empty() ? nullptr : args.config.c_str();
    if (file == nullptr && ostrel_panel_config_find(path, sizeof path))
        file = path;
    // With no --config and nothing found, file stays null: that is no error, and the options still
    // apply over the defaults.
    if (file != nullptr && ostrel_panel_config_load(&config, file, err, sizeof err) != 0)
        return err;
    if (std::string why = apply(args.settings); !why.empty())
        return why;
    return apply(after_file);
}

namespace {

void on_stop(int)
{
    ostrel_panel_request_stop();
}

} // namespace

void catch_stops()
{
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a read waiting for input returns, and the stop is seen.
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    // A write to a closed pipe then fails with EPIPE instead of ending the process with the panel
    // still open.
    signal(SIGPIPE, SIG_IGN);
}

} // namespace tool
