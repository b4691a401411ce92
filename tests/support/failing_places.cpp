/*
 * Sets up targets whose writes fail. The device is made at once by the test's own process, while
 * the two set-ups are returned as functions that start_process calls in the forked child, so the
 * change of user or mount never reaches the tests themselves.
 */
#include "failing_places.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

std::string full_device(const std::string &dir, const std::string &name)
{
    const std::string path = dir + "/" + name;
    // Device 1:7 is the one behind /dev/full; mknod needs privilege, so an ordinary user gets the
    // symlink.
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0 && symlink("/dev/full", path.c_str()) != 0)
        ADD_FAILURE() << "cannot make " << path;
    return path;
}

ChildSetup as_nobody()
{
    return [] {
        const gid_t nobody = 65534;
        // The user goes last: once root is given up, the groups can no longer be changed.
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(125);
    };
}

ChildSetup with_full_tmpfs(const std::string &dir)
{
    return [dir] {
        // Without MS_PRIVATE the tmpfs could propagate out of the new namespace.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(125);
        const int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        static const char block[4096] = {};
        // At most 16 blocks of 4096 bytes fit in 64k; the write that fails ends the loop.
        while (fd >= 0 && write(fd, block, sizeof block) > 0) {
        }
        if (fd < 0 || close(fd) != 0)
            _exit(125);
    };
}
