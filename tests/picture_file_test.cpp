// Pictures of the glass on disk: failures told by errno alone, for the board
// to report (no library prints on its own).
#include "picture_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "failing_places.h"
#include "probe_pictures.h"
#include "run_process.h"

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
