/*
 * Makes a path where writes find no space: a device node where mknod is allowed, otherwise a
 * symlink to /dev/full.
 */
#include "write_failures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

std::string full_device(const std::string &dir, const std::string &name)
{
    const std::string path = dir + "/" + name;
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0 && symlink("/dev/full", path.c_str()) != 0)
        ADD_FAILURE() << "cannot make " << path;
    return path;
}
