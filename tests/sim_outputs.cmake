# The simulated board's outputs that need libraries of their own to check:
# giflib to decode a recording, SDL2 to run a window without a display.
find_package(GIF REQUIRED)
add_executable(gif_recorder_test gif_recorder_check.cpp)
target_link_libraries(gif_recorder_test PRIVATE ostrel_test_support GIF::GIF GTest::gtest_main ostrel_warnings)
gtest_discover_tests(gif_recorder_test DISCOVERY_TIMEOUT 120)

find_package(SDL2 REQUIRED CONFIG)
add_executable(window_view_test window_view_check.cpp)
target_link_libraries(window_view_test PRIVATE ostrel_test_support SDL2::SDL2 GTest::gtest_main ostrel_warnings)
gtest_discover_tests(window_view_test DISCOVERY_TIMEOUT 120)
