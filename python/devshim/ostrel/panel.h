/* TEMPORARY: a stand-in for the panel API while it is being built on another
 * branch; it goes when that branch is merged. Only what the Python module
 * calls, declared as that API declares it. */
#ifndef OSTREL_PANEL_H
#define OSTREL_PANEL_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif
typedef struct ostrel_panel ostrel_panel;
typedef struct ostrel_panel_config {
    int spi;
    int contrast;
    int invert;
    int keep_on_exit;
} ostrel_panel_config;
void ostrel_panel_config_defaults(ostrel_panel_config *);
int ostrel_panel_config_set(ostrel_panel_config *, const char *key, const char *value);
int ostrel_panel_config_load(ostrel_panel_config *, const char *path, char *err, size_t errlen);
ostrel_panel *ostrel_panel_open(const ostrel_panel_config *, char *err, size_t errlen);
int ostrel_panel_show(ostrel_panel *, const uint8_t *image);
int ostrel_panel_show_full(ostrel_panel *, const uint8_t *image);
int ostrel_panel_set_contrast(ostrel_panel *, uint8_t);
int ostrel_panel_set_power(ostrel_panel *, int on);
int ostrel_panel_set_invert(ostrel_panel *, int on);
const char *ostrel_panel_error(const ostrel_panel *);
void ostrel_panel_close(ostrel_panel *);
#ifdef __cplusplus
}
#endif
#endif
