/*
 * Looks for the ffmpeg tools and runs ffmpeg directly, without a shell, to render a generated
 * source into a clip.
 */
#include "video_clips.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ffmpeg_video.h"

extern char **environ;

bool have_ffmpeg()
{
    return video::installed("ffmpeg") && video::installed("ffprobe");
}

std::string make_clip(const std::string &dir, const std::string &name, const std::string &source)
{
    const std::string path = dir + "/" + name;
    // No shell means the source needs no quoting; -nostdin keeps ffmpeg off the tests' input, and
    // -y overwrites an existing clip.
    const char *args[] = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", source.c_str(),
                          "-pix_fmt", "yuv420p", path.c_str(), nullptr};
    pid_t pid;
    // Stays -1 when ffmpeg cannot be started, so the check below fails then too.
    int status = -1;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, const_cast<char **>(args), environ) == 0)
        waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0) << "ffmpeg could not make " << path << " from " << source;
    return path;
}
