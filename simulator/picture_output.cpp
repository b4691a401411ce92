#include "picture_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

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

} // namespace sim
