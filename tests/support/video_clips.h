// Short video clips made by the machine's own ffmpeg (always run natively:
// it is not one of our programs), for the tests of the video path.
#pragma once

#include <string>

// Whether ffmpeg and ffprobe are installed; a test that needs them skips
// without them.
bool have_ffmpeg();

// dir/name made from ffmpeg's lavfi source description (say
// "testsrc=size=320x180:rate=25:duration=1"), encoded as yuv420p, as most
// videos are. Fails the test when ffmpeg fails.
std::string make_clip(const std::string &dir, const std::string &name, const std::string &source);
