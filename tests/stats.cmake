# ostrel-stats: its units driven directly.
add_executable(stats_units_test stats_units_check.cpp)
target_link_libraries(stats_units_test PRIVATE ostrel_stats_units ostrel_test_support GTest::gtest_main ostrel_warnings)
gtest_discover_tests(stats_units_test DISCOVERY_TIMEOUT 120)

# ostrel-stats run as systemd runs it, on the simulated board.
add_executable(stats_e2e_test stats_e2e_check.cpp)
target_link_libraries(stats_e2e_test PRIVATE ostrel_stats_units ostrel_test_support GTest::gtest_main ostrel_warnings)
target_compile_definitions(stats_e2e_test PRIVATE STATS_PROGRAM="$<TARGET_FILE:ostrel-stats>")
add_dependencies(stats_e2e_test ostrel-stats)
gtest_discover_tests(stats_e2e_test DISCOVERY_TIMEOUT 120)
