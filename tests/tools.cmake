# The project's tools and scripts, run as a user runs them.
add_executable(tools_test tools_check.cpp run_demo_check.cpp)
target_link_libraries(tools_test PRIVATE ostrel_test_support GTest::gtest_main ostrel_warnings)
target_compile_definitions(tools_test PRIVATE FRAMES_TOOL="$<TARGET_FILE:ostrel-frames>"
  PICTURES_TOOL="$<TARGET_FILE:ostrel-pictures>" SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(tools_test ostrel-frames ostrel-pictures)
gtest_discover_tests(tools_test DISCOVERY_TIMEOUT 120)

# The tools' standard output, the board's outputs and files, and ffmpeg ended
# with the tools.
add_executable(tool_outputs_test tool_outputs_check.cpp)
target_link_libraries(tool_outputs_test PRIVATE ostrel_test_support GTest::gtest_main ostrel_warnings)
target_compile_definitions(tool_outputs_test PRIVATE FRAMES_TOOL="$<TARGET_FILE:ostrel-frames>"
  PICTURES_TOOL="$<TARGET_FILE:ostrel-pictures>" PLAY_PROGRAM="$<TARGET_FILE:ostrel-play>")
add_dependencies(tool_outputs_test ostrel-frames ostrel-pictures ostrel-play)
gtest_discover_tests(tool_outputs_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
