// Files replaced whole by rename, and the targets that are written into
// instead: a FIFO, a device, the process's own descriptors; never a regular
// file, not even through a link swapped in while the target is opened.
#include "replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "BMP_writer.h"
#include "failing_places.h"
#include "run_process.h"

namespace fs = std::filesystem;

namespace {

bool write_text(const std::string &target, const std::string &text)
{
    files::ReplacingFile out(target);
    return out.file() && fputs(text.c_str(), out.file()) >= 0 && out.commit();
}

// Everything written into the FIFO while f runs.
template <typename F>
std::string through_fifo(const std::string &fifo, F f)
{
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(reader, 0);
    f();
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(reader, buf, sizeof buf)) > 0)
        got.append(buf, static_cast<size_t>(n));
    close(reader);
    return got;
}

} // namespace

TEST(ReplacingFileTest, RegularFilesAreReplacedTheRestWrittenInto)
{
    const std::string dir = scratch_dir("targets");
    // A regular file, and a link to one: replaced, the link's file untouched.
    std::ofstream(dir + "/victim") << "kept";
    fs::create_symlink(dir + "/victim", dir + "/link");
    ASSERT_TRUE(write_text(dir + "/plain", "new"));
    ASSERT_TRUE(write_text(dir + "/link", "new"));
    EXPECT_EQ(read_file(dir + "/plain"), "new");
    EXPECT_EQ(read_file(dir + "/link"), "new");
    EXPECT_FALSE(fs::is_symlink(dir + "/link"));
    EXPECT_EQ(read_file(dir + "/victim"), "kept");

    // A FIFO and a device: written into, still what they were. The library's
    // BMP writer goes the same way.
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(through_fifo(fifo, [&] { EXPECT_TRUE(write_text(fifo, "through")); }), "through");
    static const uint8_t frame[2048] = {0x80};
    EXPECT_EQ(through_fifo(fifo, [&] { EXPECT_EQ(BMP_WriteFrame128(fifo.c_str(), frame), 0); }).size(), 2110u);
    EXPECT_TRUE(fs::is_fifo(fifo));
    const std::string full = full_device(dir);
    errno = 0;
    EXPECT_FALSE(write_text(full, "x"));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(BMP_WriteFrame128(full.c_str(), frame), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(fs::is_character_file(full));
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), 5u) << "no temporary file left";
}

// The target flips between a FIFO and a link to a regular file as fast as it
// can: whatever was there when it was opened, the regular file is never
// written into.
TEST(ReplacingFileTest, ALinkSwappedInWhileOpeningNeverWritesIntoARegularFile)
{
    const std::string dir = scratch_dir("swap");
    const std::string target = dir + "/target", fifo = dir + "/fifo", victim = dir + "/victim";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(victim) << "kept";
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK); // a FIFO open never waits
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        for (int i = 0; !done; i++) {
            const std::string next = dir + "/next";
            fs::remove(next);
            if (i % 2)
                fs::create_symlink(fifo, next);
            else
                fs::create_symlink(victim, next);
            rename(next.c_str(), target.c_str());
        }
    });
    char buf[4096];
    for (int i = 0; i < 3000; i++) {
        write_text(target, "written");
        while (read(reader, buf, sizeof buf) > 0) {
        }
    }
    done = true;
    swapper.join();
    close(reader);
    EXPECT_EQ(read_file(victim), "kept");
}
