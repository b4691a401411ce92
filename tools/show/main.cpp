// ostrel-show: text, a picture, standard input's lines or a test pattern on
// the panel from the shell; what it shows stays lit when it ends.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image_file.h"
#include "line_reader.h"
#include "options.h"
#include "ostrel/panel.h"
#include "patterns.h"
#include "text_image.h"
#include "tool_panel.h"

namespace {

int fail(const std::string &why)
{
    fprintf(stderr, "ostrel-show: %s\n", why.c_str());
    return 1;
}

bool stop_requested()
{
    return ostrel_panel_stop_requested() != 0;
}

// What to show before the panel is opened, so that a file that cannot be
// read leaves the panel untouched. "" or why not.
std::string prepare(const show::Options &o, const show::Font &font, show::Image &image)
{
    switch (o.action) {
    case show::Action::text:
        image = show::text_image(o.text, font.get(), o.align, o.valign);
        break;
    case show::Action::image: {
        show::Grey grey;
        if (std::string why = show::read_picture(o.image, grey); !why.empty())
            return o.image + ": " + why;
        image = video::to_one_bit(show::fit(grey).data(), -1);
        break;
    }
    case show::Action::pattern: {
        // all-on has no picture: the controller lights every pixel itself.
        if (const auto pattern = patterns::named(o.pattern))
            image = patterns::draw(*pattern);
        break;
    }
    default:
        image = {};
        break;
    }
    return "";
}

// Shows each line of standard input as it comes, until its end or a stop.
// On the simulated board a look at the clock after a picture lets it
// settle before the wait for the next line.
std::string show_lines(ostrel_panel *panel, const show::Options &o, const show::Font &font)
{
    show::LineReader reader;
    char buf[4096];
    const auto put = [&](const std::string &line) -> std::string {
        const show::Image image = show::text_image(line, font.get(), o.align, o.valign);
        if (ostrel_panel_show(panel, image.data()) != 0)
            return ostrel_panel_error(panel);
        ostrel_panel_time_us(panel);
        return "";
    };
    while (show::wait_for_input(STDIN_FILENO, stop_requested)) {
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::string("standard input: ") + strerror(errno);
        if (n == 0) {
            if (const auto last = reader.finish())
                return put(*last);
            return "";
        }
        if (const auto line = reader.take({buf, static_cast<size_t>(n)}))
            if (std::string why = put(*line); !why.empty())
                return why;
    }
    return "";
}

} // namespace

int main(int argc, char **argv)
{
    const show::Parsed parsed = show::parse_options(argc, argv);
    const show::Options &o = parsed.options;
    if (!parsed.error.empty()) {
        fprintf(stderr, "ostrel-show: %s\n%s", parsed.error.c_str(), show::kUsage);
        return 2;
    }
    if (o.help) {
        fputs(show::help_text().c_str(), stdout);
        return 0;
    }
    ostrel_panel_config config;
    // The picture stays lit when the program ends, whatever the file says;
    // --clear-on-exit darkens it on the way out.
    if (std::string why = tool::panel_config(o.panel, {}, {{"keep_on_exit", "1"}}, config); !why.empty()) {
        fprintf(stderr, "ostrel-show: %s\n", why.c_str());
        return 2;
    }
    tool::catch_stops();

    show::Font font;
    if (o.action == show::Action::text || o.action == show::Action::lines)
        if (std::string why = font.open(o); !why.empty())
            return fail(why);
    show::Image image{};
    if (std::string why = prepare(o, font, image); !why.empty())
        return fail(why);

    char err[1024];
    ostrel_panel *panel = ostrel_panel_open(&config, err, sizeof err);
    if (panel == nullptr)
        return fail(err);
    std::string why;
    switch (o.action) {
    case show::Action::none: // the settings alone, taken at the start
        break;
    case show::Action::lines:
        why = show_lines(panel, o, font);
        break;
    default:
        // Every pixel lit by the controller whatever its RAM holds (0xA5)
        // tells a dead bus from a dark picture; a lit picture would not.
        if (o.action == show::Action::pattern && !patterns::named(o.pattern)) {
            if (ostrel_panel_set_entire_on(panel, 1) != 0)
                why = ostrel_panel_error(panel);
        } else if (ostrel_panel_show(panel, image.data()) != 0) {
            why = ostrel_panel_error(panel);
        }
        break;
    }
    if (why.empty() && o.power && ostrel_panel_set_power(panel, *o.power ? 1 : 0) != 0)
        why = ostrel_panel_error(panel);
    if (o.clear_on_exit) {
        const show::Image dark{};
        ostrel_panel_show(panel, dark.data());
        ostrel_panel_set_power(panel, 0);
    }
    ostrel_panel_close(panel);
    return why.empty() ? 0 : fail(why);
}
