// The simulated board on the real clock: bus time is owed and slept off with
// the program's next delay, so a player sleeps once a frame. Its sleeps are
// counted as they happen and take no time (each clock_nanosleep returns at
// once), so the run is quick and exact.
#include <gtest/gtest.h>

#include <string>

#include "run_process.h"
#include "virtual_sleep.h"

TEST(SimRealClock, APlayerSleepsOnceAFrame)
{
    constexpr int kFrames = 90;
    const std::string frames = scratch_dir("real_clock_frames");
    const ProcessResult made = run_process({FRAMES_TOOL, "--out", frames, "--count", std::to_string(kFrames)});
    ASSERT_EQ(made.status, 0) << made.err;

    // At 400 kHz a delta of the built-in animation is some 15 ms of bus
    // time, which a board sleeping it in pieces of 2 ms slept apart from the
    // player's wait for the next frame.
    int sleeps = 0;
    std::string why_not;
    const auto run = fakes::run_with_virtual_sleep(
        {PLAY_PROGRAM, "--quiet", frames},
        {{"OSTREL_SIM_CLOCK", "real"}, {"OSTREL_SIM_VIEW", "none"}}, "", [&] { return ++sleeps > 0; }, why_not);
    if (!run)
        GTEST_SKIP() << why_not;
    EXPECT_EQ(run->status, 0) << run->err;
    EXPECT_NE(run->out.find("played 90 frames"), std::string::npos) << run->out;
    EXPECT_NE(run->out.find(" 0 dropped"), std::string::npos) << run->out;
    // The panel's reset and start-up delays, then one for each frame.
    EXPECT_LE(sleeps, kFrames + 8) << run->out;
    EXPECT_GE(sleeps, kFrames - 1) << run->out;
}
