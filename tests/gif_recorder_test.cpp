// The GIF recording, decoded back with giflib frame by frame.
#include "gif_recorder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board.h"
#include "gif_decode.h"
#include "run_process.h"
#include "failing_places.h"
#include "write_failure.h"

using sim::Glass;
using sim::GifRecorder;

namespace {

// Drives a GifRecorder with pictures at chosen times, then decodes the file it wrote and compares
// frames, delays and rectangles. Times go in as nanoseconds, built from this factor, and come back
// as hundredths of a second, so 10 * kMs is one unit of delay. The calls follow one pattern:
// pictures in rising time order, an optional close, then exit, whose time ends the last frame.
// Each test writes into a scratch directory of its own, and the last one also clears the
// process-wide record of write failures.
constexpr uint64_t kMs = 1000000;

// The board at time t, as the recorder's close and exit see it.
sim::Moment at(uint64_t ns)
{
    // Both are static, so they still exist after the return even if the Moment only refers to
    // them. The glass is a default one whatever was drawn, so the last frames expected below come
    // from the pictures passed in earlier.
    static const Glass glass;
    static const sim::BusStats stats;
    return {ns, glass, stats, 0.0, 0};
}

// Lights columns x0 to x1 - 1 and rows y0 to y1 - 1 on top of base, so pictures can build on each
// other. The corners must lie within 0 to Glass::kSize, as nothing clips them.
Glass box(int x0, int y0, int x1, int y1, const Glass &base = Glass{})
{
    Glass g = base;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            g.lit[static_cast<size_t>(y * Glass::kSize + x)] = 1;
    return g;
}

std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

} // namespace

TEST(GifRecorderTest, EachPictureShownUntilTheNextOneChangesOnlyWhatChanged)
{
    const std::string dir = scratch_dir("gif");
    const std::string path = dir + "/run.gif";
    const Glass a = box(10, 20, 50, 30);
    const Glass b = box(60, 70, 64, 75, a);
    const Glass c = box(0, 0, 128, 128);
    const Glass d = box(0, 100, 128, 128);
    {
        GifRecorder gif(path, 2);
        gif.picture(a, 100 * kMs);
        gif.picture(b, 800 * kMs);
        gif.picture(b, 900 * kMs); // the same picture again changes nothing
        gif.picture(c, 1000 * kMs);
        gif.picture(d, 1005 * kMs); // c was shown too briefly to keep
        // The one file present is not yet run.gif: the recording grows under another name in the
        // same directory until it is finished.
        EXPECT_EQ(names_in(dir).size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(path)) << "in place only when complete";
        gif.exit(at(2500 * kMs), true);
        EXPECT_EQ(gif.error(), 0);
    }
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"run.gif"});
    const DecodedGif r = decode_gif(path, 2);
    EXPECT_EQ(r.width, 256);
    EXPECT_EQ(r.height, 256);
    EXPECT_TRUE(r.loops);
    EXPECT_TRUE(r.white_on_black);
    EXPECT_TRUE(r.cells_even);
    ASSERT_EQ(r.frames.size(), 3u);
    const Glass want[] = {a, b, d};
    // a lasts from 100 to 800 ms and b from 800 to 1000, the repeat at 900 starting no new frame.
    // From d's arrival at 1005 ms to the exit is 1495 ms, expected as 150.
    const int delays[] = {70, 20, 150};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(r.frames[i].glass.lit, want[i].lit) << "frame " << i;
        EXPECT_EQ(r.frames[i].delay_cs, delays[i]) << "frame " << i;
    }
    // The whole screen first, then the rectangles that changed.
    EXPECT_EQ((std::vector<int>{r.frames[0].left, r.frames[0].top, r.frames[0].width, r.frames[0].height}),
              (std::vector<int>{0, 0, 256, 256}));
    // b adds columns 60 to 63 and rows 70 to 74 to a, which at scale 2 is 8 by 10 pixels at (120,
    // 140).
    EXPECT_EQ((std::vector<int>{r.frames[1].left, r.frames[1].top, r.frames[1].width, r.frames[1].height}),
              (std::vector<int>{120, 140, 8, 10}));
    // d is compared with b, the last frame kept, and not with c. The changes run from row 20,
    // where a's box goes dark, to row 127: top 40, height 108 * 2 = 216.
    EXPECT_EQ((std::vector<int>{r.frames[2].left, r.frames[2].top, r.frames[2].width, r.frames[2].height}),
              (std::vector<int>{0, 40, 256, 216}));
}

TEST(GifRecorderTest, CommandsAloneChangeTheRecordingOnceAPictureBeganIt)
{
    const std::string dir = scratch_dir("paused");
    const Glass a = box(0, 0, 128, 64);
    {
        GifRecorder gif(dir + "/run.gif", 1);
        gif.paused(box(0, 0, 1, 1), 0); // before the first picture: start-up, not recorded
        gif.picture(a, 100 * kMs);
        gif.paused(a, 200 * kMs);       // nothing changed
        gif.paused(Glass{}, 500 * kMs); // the display turned off
        gif.exit(at(1000 * kMs), true);
    }
    const DecodedGif r = decode_gif(dir + "/run.gif", 1);
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[0].glass.lit, a.lit);
    // Time counts from the first picture at 100 ms, so a lasts until the change at 500. The
    // unchanged call at 200 does not split the frame.
    EXPECT_EQ(r.frames[0].delay_cs, 40);
    EXPECT_EQ(r.frames[1].glass.lit, Glass{}.lit);
    EXPECT_EQ(r.frames[1].delay_cs, 50);
}

TEST(GifRecorderTest, DurationsBeyondOneFrameFieldAndEmptyRecordings)
{
    const std::string dir = scratch_dir("long");
    const Glass a = box(1, 2, 3, 4);
    {
        GifRecorder gif(dir + "/long.gif", 1);
        gif.picture(a, 0);
        gif.exit(at(700000 * kMs), true); // 70000 cs: more than 16 bits hold
    }
    DecodedGif r = decode_gif(dir + "/long.gif", 1);
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[0].delay_cs, 65535);
    EXPECT_EQ(r.frames[1].delay_cs, 70000 - 65535);
    // The remaining 4465 hundredths need a second frame although nothing changed, and a single
    // pixel is enough to carry the delay.
    EXPECT_EQ(r.frames[1].width * r.frames[1].height, 1);
    EXPECT_EQ(r.frames[1].glass.lit, a.lit);

    {
        GifRecorder gif(dir + "/empty.gif", 3);
        gif.exit(at(5 * kMs), true);
    }
    r = decode_gif(dir + "/empty.gif", 3);
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.frames[0].glass.lit, Glass{}.lit);
    // With no picture at all the file still holds one blank frame, and its delay is 2 although
    // only 5 ms passed.
    EXPECT_EQ(r.frames[0].delay_cs, 2);
}

TEST(GifRecorderTest, CloseLeavesACompleteRecordingThatGoesOn)
{
    const std::string dir = scratch_dir("close");
    const std::string path = dir + "/run.gif";
    const Glass a = box(0, 0, 8, 8), b = box(8, 8, 16, 16), c = box(100, 0, 128, 8);
    GifRecorder gif(path, 1);
    gif.picture(a, 0);
    gif.picture(b, 1000 * kMs);
    gif.close(at(1500 * kMs));
    // The recorder is still alive here, so this shows that close alone leaves a readable file at
    // the final path. b's delay runs from 1000 ms to the close at 1500.
    DecodedGif r = decode_gif(path, 1);
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[1].glass.lit, b.lit);
    EXPECT_EQ(r.frames[1].delay_cs, 50);

    gif.picture(c, 2000 * kMs);
    gif.exit(at(3000 * kMs), true);
    EXPECT_EQ(gif.error(), 0);
    r = decode_gif(path, 1);
    ASSERT_EQ(r.frames.size(), 3u);
    // The 50 written at the close is replaced, not kept with a further frame beside it: b now
    // lasts from 1000 to 2000 ms.
    EXPECT_EQ(r.frames[1].delay_cs, 100) << "b was shown on until c came";
    EXPECT_EQ(r.frames[2].glass.lit, c.lit);
    EXPECT_EQ(r.frames[2].delay_cs, 100);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"run.gif"});
}

TEST(GifRecorderTest, FailuresGiveTheSystemsReason)
{
    const std::string dir = scratch_dir("fail");
    const struct {
        std::string path;
        int err;
    } cases[] = {
        {full_device(dir), ENOSPC},
        {dir + "/missing/run.gif", ENOENT},
        {dir, EISDIR},
    };
    for (const auto &c : cases) {
        // Capture starts before the constructor and is read after the block ends, so output from
        // opening the file or from the destructor counts too. Exactly one line is expected,
        // however many calls follow the failure.
        testing::internal::CaptureStderr();
        {
            GifRecorder gif(c.path, 4);
            gif.picture(box(0, 0, 128, 128), 0);
            gif.close(at(10 * kMs));
            gif.picture(box(0, 0, 8, 8), 20 * kMs);
            gif.exit(at(30 * kMs), true);
            EXPECT_EQ(gif.error(), c.err) << c.path << ": " << strerror(gif.error());
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "sim: cannot write " + c.path + ": " + strerror(c.err) + "\n");
        // The flag is shared by the process, so it has to be cleared below for the next case to
        // prove that its own failure set it.
        EXPECT_TRUE(sim::write_failed());
        sim::forget_write_failures(); // else this test process would end with status 2
    }
    // The device node must survive: moving a finished file onto that path would have replaced it
    // with a regular file.
    EXPECT_TRUE(std::filesystem::is_character_file(dir + "/full"));
}
