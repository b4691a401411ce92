/*
 * GPIO lines through the Linux sysfs files under /sys/class/gpio, as an
 * alternative to the bcm2835 GPIO registers.
 *
 * A pin is a kernel GPIO line number. Every operation opens the file it
 * needs, does one write or read, and closes it: no state, no messages.
 * Order for one line: Export, Direction, any Read or Write, Unexport.
 */
#ifndef OSTREL_RPI_SYSFS_GPIO_H
#define OSTREL_RPI_SYSFS_GPIO_H

#ifdef __cplusplus
extern "C" {
#endif

/* Asks the kernel for the line / gives it back. 0, or -1 when the export
 * (unexport) file cannot be opened; a refused number is not noticed. */
int SYSFS_GPIO_Export(int Pin);
int SYSFS_GPIO_Unexport(int Pin);

/* Dir 0 makes the line an input, any other value an output (driven low).
 * 0, or -1 when the line's direction file cannot be opened or written. */
int SYSFS_GPIO_Direction(int Pin, int Dir);

/* The line's level, 0 or 1, or -1 when its value file cannot be read. */
int SYSFS_GPIO_Read(int Pin);

/* Drives the line low for value 0, high for any other value. 0, or -1 when
 * its value file cannot be opened or written. */
int SYSFS_GPIO_Write(int Pin, int value);

#ifdef __cplusplus
}
#endif

#endif
