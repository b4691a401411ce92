/*
 * The panel API: a 128 x 128 one-bit OLED panel (SH1107 controller) as a
 * handle, configured at run time, several at once.
 *
 * A handle owns its devices (an I2C device at its bus and address, or an SPI
 * device with its D/C and CS lines), its reset line, its settings and its own
 * copy of what the controller's RAM holds, so that show() sends only what
 * changed. Handles are independent of each other; one handle is used from one
 * thread at a time. Nothing here ever prints: every failure is reported by a
 * return value and a message (err, ostrel_panel_error).
 *
 * The classic API (OLED_Ostrel_*, DEV_*) stands beside this one, unchanged.
 */
#ifndef OSTREL_PANEL_H
#define OSTREL_PANEL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OSTREL_PANEL_WIDTH 128
#define OSTREL_PANEL_HEIGHT 128
/* Bytes of an image: 128 rows of 16 bytes. */
#define OSTREL_PANEL_IMAGE_BYTES 2048

#define OSTREL_PANEL_BUS_I2C 0
#define OSTREL_PANEL_BUS_SPI 1

typedef struct ostrel_panel ostrel_panel;

/* Everything a module as sold may need. Fill it with
 * ostrel_panel_config_defaults, then change fields directly or by key with
 * ostrel_panel_config_set (the key of each field is its name). */
typedef struct ostrel_panel_config {
    char board[32];        /* "sim", "bcm2835", "linux"; "": the run-time default
                              (OSTREL_BOARD, else the build's) */
    int bus;               /* OSTREL_PANEL_BUS_I2C or _SPI ("i2c" | "spi") */
    int i2c_bus;           /* the I2C bus number: 1 (/dev/i2c-1, the header's) */
    int address;           /* 7-bit I2C address: 0x3C or 0x3D */
    uint32_t i2c_hz;       /* I2C clock to set; 0: leave the bus clock as it is */
    uint32_t spi_hz;       /* SPI clock: 4000000 */
    int rst_pin;           /* BCM GPIO numbers: reset 27, */
    int dc_pin;            /* D/C 25 (on I2C the address select: high for 0x3D), */
    int cs_pin;            /* chip select 8 */
    int offset;            /* display offset (0xD3): 0 to 127; 0. N for a module
                              whose glass's top line is wired to COM N; with the
                              COM scan reversed (flip_y, rotate 180 or 270) the
                              handle sends 128 - N, which puts the same module right */
    int start_line;        /* display start line (0xDC): 0 to 127; 0 */
    int multiplex;         /* lines driven (0xA8, value - 1): 1 to 128; 128 */
    int clock_divide;      /* clock divide / oscillator (0xD5): 0x41 */
    int dcdc;              /* DC-DC setting (0xAD): 0x8A */
    int contrast;          /* 0 to 255: 0 */
    int flip_x;            /* 1: segment re-map (0xA1), the glass mirrored left to right */
    int flip_y;            /* 1: COM scan reversed (0xC8), mirrored top to bottom */
    int rotate;            /* 0, 90, 180, 270: the image turned clockwise on the glass */
    int invert;            /* 1: reverse display (0xA7), lit pixels dark */
    int keep_on_exit;      /* 1: close leaves the picture lit; 0: display off */
} ostrel_panel_config;

/* The defaults above: the module as the classic driver drives it. */
void ostrel_panel_config_defaults(ostrel_panel_config *config);

/* Sets one setting by its key (a field name above) from text: numbers in
 * decimal or 0x hex, bus as i2c or spi. Returns 0 when taken, 1 for an
 * unknown key or a bad value (the config is then unchanged). */
int ostrel_panel_config_set(ostrel_panel_config *config, const char *key, const char *value);

/* Reads a file of "key = value" lines; '#' starts a comment, blank lines are
 * skipped. Returns 0, or 1 with a message in err ("FILE:LINE: ...", or
 * "FILE: ..." when it cannot be read); the settings of the lines before the
 * faulty one are then taken. err may be NULL; errlen counts its NUL. */
int ostrel_panel_config_load(ostrel_panel_config *config, const char *path, char *err, size_t errlen);

/* The file the programs read when none is named: the first that exists of
 * $OSTREL_CONFIG, $XDG_CONFIG_HOME/ostrel/panel.conf (~/.config/ostrel/
 * panel.conf without XDG_CONFIG_HOME), /etc/ostrel/panel.conf. Returns 1 with
 * its path in path (cut to pathlen with its NUL), 0 when none exists. */
int ostrel_panel_config_find(char *path, size_t pathlen);

/* Starts the board and the panel: the control lines, the bus device, the
 * reset (300 ms), the initialisation with the configured values, 200 ms, the
 * display on. The panel's RAM is unknown until the first show, which sends
 * the whole frame. Returns NULL with the reason in err on failure (the board
 * is then released); config is copied. */
ostrel_panel *ostrel_panel_open(const ostrel_panel_config *config, char *err, size_t errlen);

/* Shows a 128 x 128 one-bit image: 16 bytes a row from the top row down,
 * the most significant bit the leftmost pixel, a 1 bit lit. With rotate 0
 * and no flips, image pixel (x, y) lights glass pixel (x, y). Sends only what
 * differs from what the panel is known to hold (nothing for the same image).
 * Returns 0 when every write was acknowledged, 1 otherwise (the panel's RAM
 * is then unknown, and the next show sends the whole frame). */
int ostrel_panel_show(ostrel_panel *panel, const uint8_t *image);

/* The same, sending the whole frame whatever the panel holds. */
int ostrel_panel_show_full(ostrel_panel *panel, const uint8_t *image);

/* The same as the classic OLED_Ostrel_Display sends it: every byte its own
 * write (on I2C 2305 two-byte transactions), the slow path, for comparisons.
 * 1 when a write was not acknowledged (the rest is still sent). */
int ostrel_panel_show_bytes(ostrel_panel *panel, const uint8_t *image);

/* Contrast 0 (dimmest) to 255; display on (non-zero) or off, the RAM kept;
 * reverse display (non-zero) or normal. 0 acknowledged, 1 not. */
int ostrel_panel_set_contrast(ostrel_panel *panel, uint8_t contrast);
int ostrel_panel_set_power(ostrel_panel *panel, int on);
int ostrel_panel_set_invert(ostrel_panel *panel, int on);

/* Entire display on (non-zero, 0xA5): every pixel lit whatever the RAM
 * holds, which tells a dead bus from a dark picture; 0 (0xA4) shows the RAM
 * again. 0 acknowledged, 1 not. */
int ostrel_panel_set_entire_on(ostrel_panel *panel, int on);

/* Why the last call that failed on this handle failed; "" when none has. */
const char *ostrel_panel_error(const ostrel_panel *panel);

/* Bit times the handle's bus writes took since open: on I2C a write of n
 * bytes is 1 + 9 x (1 + n) + 1; on SPI 8 a byte. */
uint64_t ostrel_panel_bit_times(const ostrel_panel *panel);

/* Sets the clock of the handle's bus (I2C or SPI) to about hz; it applies to
 * every device on that bus. 0 when set, 1 when the board cannot (the error
 * then says what to change: on the linux board the kernel sets the I2C
 * clock). */
int ostrel_panel_set_bus_hz(ostrel_panel *panel, uint32_t hz);

/* The clock of the handle's bus in force, in Hz, as the board runs it; 0
 * where the board cannot tell. */
uint32_t ostrel_panel_bus_hz(const ostrel_panel *panel);

/* The board's clock in microseconds, from an arbitrary start (the simulated
 * board's virtual clock too), and a wait on it: at least us, or less once a
 * stop has been requested. For programs that pace their pictures. */
uint64_t ostrel_panel_time_us(ostrel_panel *panel);
void ostrel_panel_delay_us(ostrel_panel *panel, uint64_t us);

/* Asks every wait of the boards to return early, for good: safe in a signal
 * handler. ostrel_panel_stop_requested: non-zero once asked. */
void ostrel_panel_request_stop(void);
int ostrel_panel_stop_requested(void);

/* Turns the display off (unless keep_on_exit), releases the devices and the
 * board as the board was found. NULL is allowed. */
void ostrel_panel_close(ostrel_panel *panel);

#ifdef __cplusplus
}
#endif

#endif
