# The simulated board on the real clock, its sleeps counted by a seccomp
# filter that also makes them take no time (tests/fakes/virtual_sleep).
add_executable(sim_real_clock_test sim_real_clock_check.cpp fakes/virtual_sleep.cpp)
target_include_directories(sim_real_clock_test PRIVATE fakes)
target_link_libraries(sim_real_clock_test PRIVATE ostrel_test_support GTest::gtest_main ostrel_warnings)
target_compile_definitions(sim_real_clock_test PRIVATE PLAY_PROGRAM="$<TARGET_FILE:ostrel-play>"
  FRAMES_TOOL="$<TARGET_FILE:ostrel-frames>")
add_dependencies(sim_real_clock_test ostrel-play ostrel-frames)
gtest_discover_tests(sim_real_clock_test DISCOVERY_TIMEOUT 120)
