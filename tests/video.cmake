# Video to panel frames (tools/video), on the machine's own ffmpeg where it is
# installed; the frame tool's video path through it.
add_executable(video_test video_check.cpp)
target_link_libraries(video_test PRIVATE ostrel_video ostrel_test_support GTest::gtest_main ostrel_warnings)
target_compile_definitions(video_test PRIVATE FRAMES_TOOL="$<TARGET_FILE:ostrel-frames>")
add_dependencies(video_test ostrel-frames)
gtest_discover_tests(video_test DISCOVERY_TIMEOUT 120)
