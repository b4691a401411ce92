// Pictures of the glass on disk: written whole or not at all, never through a
// planted link, and failures told by errno alone (no library prints).
#include "picture_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "probe_pictures.h"
#include "run_process.h"
#include "failing_places.h"

using sim::Glass;

TEST(PictureFileTest, AFullDeviceFailsWithItsReasonAndNothingPrinted)
{
    // A device is written to, not replaced.
    const std::string dir = scratch_dir("full");
    const struct {
        std::string path;
        int scale; // large enough that libpng's own writes fail, not only the last flush
    } cases[] = {{full_device(dir), 1}, {full_device(dir, "big.png"), 32}};
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        errno = 0;
        const bool ok = sim::write_picture(c.path, probe_glass(1), c.scale);
        const int err = errno;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.path;
        EXPECT_FALSE(ok) << c.path;
        EXPECT_EQ(err, ENOSPC) << c.path << ": " << strerror(err);
        EXPECT_TRUE(std::filesystem::is_character_file(c.path));
    }
}

TEST(PictureFileTest, LinkPlantedWhereTheTemporaryFileOnceWentIsNotWrittenThrough)
{
    const std::string dir = scratch_dir("planted");
    const std::string victim = dir + "/victim", snapshot = dir + "/glass.pbm";
    {
        FILE *f = fopen(victim.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("keep me", f);
        fclose(f);
    }
    // In a child, whose process id names the temporary file the board used to write.
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string planted = snapshot + ".tmp" + std::to_string(getpid());
        _exit(symlink(victim.c_str(), planted.c_str()) == 0 && sim::write_picture(snapshot, probe_glass(2), 1) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(victim), "keep me");
    Glass g;
    ASSERT_TRUE(sim::read_pbm(snapshot, g));
    EXPECT_EQ(g.lit, probe_glass(2).lit);
}
