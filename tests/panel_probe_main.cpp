// A program that uses the panel API and nothing else, run by the tests as a
// process of its own:
//   panel_probe [CONF...]   a handle per configuration file ("-": the
//                           defaults), each showing random_image(n) for handle
//                           n from 1, a 10 ms wait, then all closed.
// Status 0 when every call succeeded, 1 otherwise; it writes nothing itself.
#include <string>
#include <vector>

#include "ostrel/panel.h"
#include "panel_images.h"

int main(int argc, char **argv)
{
    std::vector<ostrel_panel *> panels;
    int status = 0;
    for (int i = 1; i < argc || (argc == 1 && i == 1); i++) {
        ostrel_panel_config c;
        ostrel_panel_config_defaults(&c);
        const std::string conf = i < argc ? argv[i] : "-";
        if (conf != "-" && ostrel_panel_config_load(&c, conf.c_str(), nullptr, 0) != 0)
            return 1;
        ostrel_panel *p = ostrel_panel_open(&c, nullptr, 0);
        if (p == nullptr) {
            status = 1;
            break;
        }
        panels.push_back(p);
        const PanelImage im = random_image(static_cast<uint32_t>(panels.size()));
        if (ostrel_panel_show(p, im.data()) != 0)
            status = 1;
        ostrel_panel_delay_us(p, 10000);
    }
    for (ostrel_panel *p : panels)
        ostrel_panel_close(p);
    return status;
}
