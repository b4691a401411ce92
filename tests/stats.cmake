# ostrel-stats: its units driven directly.
add_executable(stats_units_test stats_units_check.cpp)
target_link_libraries(stats_units_test PRIVATE ostrel_stats_units ostrel_test_support GTest::gtest_main ostrel_warnings)
gtest_discover_tests(stats_units_test DISCOVERY_TIMEOUT 120)
