# The project's tools and scripts, run as a user runs them.
add_executable(tools_test tools_check.cpp run_demo_check.cpp)
target_link_libraries(tools_test PRIVATE ostrel_test_support GTest::gtest_main ostrel_warnings)
target_compile_definitions(tools_test PRIVATE FRAMES_TOOL="$<TARGET_FILE:ostrel-frames>"
  PICTURES_TOOL="$<TARGET_FILE:ostrel-pictures>" SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(tools_test ostrel-frames ostrel-pictures)
gtest_discover_tests(tools_test DISCOVERY_TIMEOUT 120)
