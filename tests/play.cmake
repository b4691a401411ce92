# ostrel-play: its units driven directly (a fake screen and clock).
add_executable(play_units_test play_units_check.cpp)
target_link_libraries(play_units_test PRIVATE ostrel_play_units ostrel_test_support GTest::gtest_main ostrel_warnings)
gtest_discover_tests(play_units_test DISCOVERY_TIMEOUT 120)

# ostrel-play run as a user runs it, on the simulated board in virtual time.
if(NOT OSTREL_BOARD STREQUAL "sim")
  ostrel_skipped_off_sim(play_e2e_test ostrel-play)
  return()
endif()
add_executable(play_e2e_test play_e2e_check.cpp)
target_link_libraries(play_e2e_test PRIVATE ostrel_video ostrel_test_support GTest::gtest_main ostrel_warnings util)
target_compile_definitions(play_e2e_test PRIVATE PLAY_PROGRAM="$<TARGET_FILE:ostrel-play>"
  FRAMES_TOOL="$<TARGET_FILE:ostrel-frames>")
add_dependencies(play_e2e_test ostrel-play ostrel-frames)
gtest_discover_tests(play_e2e_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
