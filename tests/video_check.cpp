// Video to panel frames: rates, and ffmpeg's decoding as the frame tool and
// the player use it, on a real ffmpeg.
#include <gtest/gtest.h>

#include "GUI_BMPfile.h"
#include "GUI_Paint.h"
#include "ffmpeg_video.h"
#include "run_process.h"
#include "video_clips.h"

namespace {

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test's body,
// ahead of the first clip; in a helper it would leave the test running.
#define NEED_FFMPEG()                                                                                                 \
    if (!have_ffmpeg())                                                                                                \
    GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps test installs it)"

// Counts the lit pixels of rows from up to but not including to. A row is 128 pixels at one bit
// each, so 16 bytes: rows 28 to 100 are bytes 448 to 1599, and 72 rows fully lit count 9216.
int lit_rows(const video::Frame &f, int from, int to)
{
    int n = 0;
    for (int i = from * 16; i < to * 16; i++)
        n += __builtin_popcount(f[static_cast<size_t>(i)]);
    return n;
}

// All frames of a clip, decoded with these settings.
std::vector<video::Frame> decode(const std::string &path, video::DecodeSettings settings = {})
{
    // A failed open or a fault is recorded without stopping the test, and the caller gets the
    // frames read up to then, perhaps none; at(0) on an empty result throws and so fails the test.
    video::Decoder d;
    std::string error = d.open(path, settings);
    EXPECT_EQ(error, "");
    std::vector<video::Frame> frames;
    video::Frame f;
    video::Decoder::Result r;
    while ((r = d.next(f, error)) == video::Decoder::Result::frame)
        frames.push_back(f);
    EXPECT_EQ(r, video::Decoder::Result::end) << error;
    return frames;
}

} // namespace

TEST(RateTest, DecimalsAndFractionsAreKeptExactly)
{
    // Fractions are expected in lowest terms: 0.5 is 5/10 and comes out as 1/2, 50/2 as 25/1,
    // while 29.97 stays 2997/100 because nothing divides both.
    const struct {
        const char *text;
        uint64_t num, den;
    } good[] = {{"25", 25, 1}, {"29.97", 2997, 100}, {"30000/1001", 30000, 1001}, {"0.5", 1, 2},
                {".25", 1, 4}, {"50/2", 25, 1},    {"0.000001", 1, 1000000}};
    for (const auto &g : good) {
        video::Rate r;
        ASSERT_TRUE(video::parse_rate(g.text, r)) << g.text;
        EXPECT_EQ(r.num, g.num) << g.text;
        EXPECT_EQ(r.den, g.den) << g.text;
    }
    // Refused are zero above or below the slash, signs, exponents, blanks, a point or slash with
    // nothing after it, and numbers out of range; the last one is more than 64 bits hold.
    for (const char *bad : {"", "0", "0.0", "0/0", "3/0", "-1", "+1", "1e3", " 5", "5.", ".", "/3", "3/", "1/2/3",
                            "12.5x", "1000000000", "0.0000000001", "99999999999999999999"}) {
        video::Rate r;
        EXPECT_FALSE(video::parse_rate(bad, r)) << bad;
    }
}

TEST(VideoTest, LetterboxBarsAndBlackAreDarkAndWhiteIsLit)
{
    NEED_FFMPEG();
    const std::string dir = scratch_dir("bars");
    // 16:9 fits as 128 x 72: bars of 28 rows above and below.
    const std::string test = make_clip(dir, "test.mp4", "testsrc=size=320x180:rate=25:duration=0.2");
    const std::string black = make_clip(dir, "black.mp4", "color=black:size=320x180:rate=25:duration=0.2");
    const std::string white = make_clip(dir, "white.mp4", "color=white:size=320x180:rate=25:duration=0.2");
    for (int threshold : {-1, 100}) {
        video::DecodeSettings s;
        s.threshold = threshold;
        const video::Frame t = decode(test, s).at(0), b = decode(black, s).at(0), w = decode(white, s).at(0);
        EXPECT_EQ(lit_rows(t, 0, 28), 0) << threshold;
        EXPECT_EQ(lit_rows(t, 100, 128), 0) << threshold;
        // 128 * 72 / 5 is 1843 of the 9216 pixels between the bars: more than a fifth lit tells a
        // picture from a blank.
        EXPECT_GT(lit_rows(t, 28, 100), 128 * 72 / 5) << threshold;
        EXPECT_EQ(lit_rows(b, 0, 128), 0) << threshold;
        EXPECT_EQ(lit_rows(w, 0, 28) + lit_rows(w, 100, 128), 0) << threshold;
        EXPECT_EQ(lit_rows(w, 28, 100), 128 * 72) << threshold;
    }
}

TEST(VideoTest, TheFrameToolWritesDarkBars)
{
    NEED_FFMPEG();
    const std::string dir = scratch_dir("tool");
    const std::string clip = make_clip(dir, "clip.mp4", "testsrc=size=320x180:rate=25:duration=0.2");
    const ProcessResult r = run_process({FRAMES_TOOL, "--out", dir + "/out", "--count", "2", "--from", clip});
    ASSERT_EQ(r.status, 0) << r.err;
    // The frame starts all zero: if the picture were not read into it, the bars would still pass
    // as dark, and the count of lit pixels between them is what fails.
    video::Frame f{};
    Paint_NewImage(f.data(), 128, 128, ROTATE_0, BLACK);
    testing::internal::CaptureStdout();
    GUI_ReadBmp((dir + "/out/2.bmp").c_str(), 0, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(lit_rows(f, 0, 28) + lit_rows(f, 100, 128), 0);
    EXPECT_GT(lit_rows(f, 28, 100), 128 * 72 / 5);
}

TEST(VideoTest, OwnRateIsProbedAndAnotherRateResamples)
{
    NEED_FFMPEG();
    const std::string dir = scratch_dir("rate");
    const std::string pal = make_clip(dir, "pal.mp4", "testsrc=size=160x120:rate=25:duration=1");
    const std::string ntsc = make_clip(dir, "ntsc.mp4", "testsrc=size=160x120:rate=30000/1001:duration=1");
    video::Rate r;
    ASSERT_EQ(video::probe_rate(pal, r), "");
    EXPECT_EQ(video::rate_text(r), "25/1");
    ASSERT_EQ(video::probe_rate(ntsc, r), "");
    EXPECT_EQ(video::rate_text(r), "30000/1001");
    // The clip lasts one second, so the number of frames equals the rate: 25 at its own, 10 when
    // 10/1 is asked for.
    EXPECT_EQ(decode(pal).size(), 25u);
    video::DecodeSettings ten;
    ten.rate = {10, 1};
    EXPECT_EQ(decode(pal, ten).size(), 10u);
    video::DecodeSettings first;
    first.max_frames = 3;
    EXPECT_EQ(decode(pal, first).size(), 3u);
}

TEST(VideoTest, WhatIsNoVideoIsAFault)
{
    NEED_FFMPEG();
    const std::string dir = scratch_dir("junk");
    const std::string junk = dir + "/junk.mp4";
    FILE *f = fopen(junk.c_str(), "w");
    fputs("this is no video", f);
    fclose(f);
    video::Rate r;
    // The capture takes over descriptor 2 itself, so it also holds what a child process writes
    // there.
    testing::internal::CaptureStderr();
    EXPECT_EQ(video::probe_rate(junk, r), "ffmpeg could not read " + junk + " (its message is above)");
    video::Decoder d;
    // Opening succeeds even on junk; the fault comes with the first frame asked for, so a caller
    // has to check next as well as open.
    std::string error = d.open(junk, {});
    ASSERT_EQ(error, "");
    video::Frame frame;
    EXPECT_EQ(d.next(frame, error), video::Decoder::Result::fault);
    EXPECT_EQ(error, "ffmpeg could not decode " + junk + " (its message is above)");
    EXPECT_NE(testing::internal::GetCapturedStderr(), "") << "ffmpeg's own messages are passed on";
}
