# ostrel-play: its units driven directly (a fake screen and clock).
add_executable(play_units_test play_units_check.cpp)
target_link_libraries(play_units_test PRIVATE ostrel_play_units ostrel_test_support GTest::gtest_main ostrel_warnings)
gtest_discover_tests(play_units_test DISCOVERY_TIMEOUT 120)
