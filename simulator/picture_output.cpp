#include "picture_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "picture_file.h"

namespace sim {

namespace {

// The directory, made unless it is there; false with errno set.
bool make_directory(const std::string &dir)
{
    if (mkdir(dir.c_str(), 0777) == 0)
        return true;
    struct stat st {};
    if (errno != EEXIST || stat(dir.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        return true;
    errno = ENOTDIR;
    return false;
}

// n of a name the board writes for picture n (at least six digits, no
// leading zero beyond them, ".pbm"); 0 for any other name.
uint64_t picture_number(const char *name)
{
    const char *p = name;
    uint64_t n = 0;
    for (; *p >= '0' && *p <= '9' && p - name < 20; p++)
        n = n * 10 + static_cast<uint64_t>(*p - '0');
    const size_t digits = static_cast<size_t>(p - name);
    char canonical[32];
    snprintf(canonical, sizeof canonical, "%06llu.pbm", static_cast<unsigned long long>(n));
    return digits >= 6 && strcmp(name, canonical) == 0 ? n : 0;
}

} // namespace

void Snapshot::save(const Glass &glass)
{
    if (!write_picture(path_, glass, scale_))
        failure_.report(path_, errno);
}

void Frames::picture(const Glass &glass, uint64_t)
{
    if (++count_ == 1) {
        dir_ready_ = make_directory(dir_);
        if (!dir_ready_)
            failure_.report_as("cannot create the frames directory " + dir_, errno);
    }
    if (!dir_ready_)
        return;
    char name[32];
    snprintf(name, sizeof name, "/%06llu.pbm", static_cast<unsigned long long>(count_));
    const std::string path = dir_ + name;
    if (!write_picture(path, glass, 1))
        failure_.report(path, errno);
}

void Frames::exit(const Moment &, bool)
{
    DIR *d = opendir(dir_.c_str());
    if (d == nullptr)
        return; // never made: nothing of an earlier run to remove
    while (const dirent *e = readdir(d)) {
        const uint64_t n = picture_number(e->d_name);
        struct stat st {};
        if (n <= count_ || fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
            continue;
        if (unlinkat(dirfd(d), e->d_name, 0) != 0 && errno != ENOENT)
            failure_.report_as("cannot remove " + dir_ + "/" + e->d_name, errno);
    }
    closedir(d);
}

} // namespace sim
