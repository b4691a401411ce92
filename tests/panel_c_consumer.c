/* The panel API from C, as a user writes it: a panel from its settings, one
 * picture (a lit square top left), closed. Status 0 when all of it worked. */
#include <stdio.h>
#include <string.h>

#include "ostrel/panel.h"

int main(void)
{
    ostrel_panel_config config;
    ostrel_panel_config_defaults(&config);
    if (ostrel_panel_config_set(&config, "board", "sim") != 0 || ostrel_panel_config_set(&config, "keep_on_exit", "1") != 0)
        return 1;
    char err[256];
    ostrel_panel *panel = ostrel_panel_open(&config, err, sizeof err);
    if (panel == NULL) {
        fprintf(stderr, "%s\n", err);
        return 1;
    }
    static uint8_t image[OSTREL_PANEL_IMAGE_BYTES];
    for (int y = 0; y < 16; y++)
        memset(image + y * 16, 0xFF, 2);
    const int failed = ostrel_panel_show(panel, image);
    if (failed)
        fprintf(stderr, "%s\n", ostrel_panel_error(panel));
    ostrel_panel_close(panel);
    return failed;
}
