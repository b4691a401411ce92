#include "RPI_sysfs_gpio.h"

#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char dir_str[] = "in\0out";
const char s_values_str[] = "01";

// Writes the pin number in decimal to export or unexport. The buffer holds
// the text of any int, "-2147483648" included.
int write_pin_number(const char *file, int Pin)
{
    const int fd = open(file, O_WRONLY);
    if (fd < 0)
        return -1;
    char buffer[12];
    const int bytes_written = snprintf(buffer, sizeof buffer, "%d", Pin);
    (void)!write(fd, buffer, static_cast<size_t>(bytes_written));
    close(fd);
    return 0;
}

// Writes len bytes to one of the line's files: 0, or -1 when it cannot.
int write_line_file(int Pin, const char *file, const char *text, size_t len)
{
    char path[60];
    snprintf(path, sizeof path, "/sys/class/gpio/gpio%d/%s", Pin, file);
    const int fd = open(path, O_WRONLY);
    if (fd < 0)
        return -1;
    if (write(fd, text, len) < 0) {
        close(fd);
        return -1;
    }
    close(fd);
    return 0;
}

} // namespace

extern "C" {

int SYSFS_GPIO_Export(int Pin)
{
    return write_pin_number("/sys/class/gpio/export", Pin);
}

int SYSFS_GPIO_Unexport(int Pin)
{
    return write_pin_number("/sys/class/gpio/unexport", Pin);
}

int SYSFS_GPIO_Direction(int Pin, int Dir)
{
    return Dir == 0 ? write_line_file(Pin, "direction", &dir_str[0], 2)
                    : write_line_file(Pin, "direction", &dir_str[3], 3);
}

int SYSFS_GPIO_Read(int Pin)
{
    char path[60];
    snprintf(path, sizeof path, "/sys/class/gpio/gpio%d/value", Pin);
    const int fd = open(path, O_RDONLY);
    if (fd < 0)
        return -1;
    char value_str[3];
    const ssize_t n = read(fd, value_str, sizeof value_str);
    close(fd);
    if (n < 0)
        return -1;
    // The digit, up to the newline and never past the bytes read.
    int level = 0;
    std::from_chars(value_str, value_str + n, level);
    return level;
}

int SYSFS_GPIO_Write(int Pin, int value)
{
    return write_line_file(Pin, "value", &s_values_str[value != 0 ? 1 : 0], 1);
}

} // extern "C"
