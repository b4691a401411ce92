# The simulated board's settings come from the environment of a process; these
# tests run a small probe program with them.
add_executable(sim_probe sim_probe_main.cpp)
target_link_libraries(sim_probe PRIVATE ostrel_test_support ostrel_warnings)
add_executable(sim_settings_test sim_settings_check.cpp)
target_link_libraries(sim_settings_test PRIVATE ostrel_test_support GTest::gtest_main ostrel_warnings)
target_compile_definitions(sim_settings_test PRIVATE SIM_PROBE="$<TARGET_FILE:sim_probe>")
add_dependencies(sim_settings_test sim_probe)
gtest_discover_tests(sim_settings_test DISCOVERY_TIMEOUT 120)

# The same probe with outputs that cannot write.
add_executable(sim_failures_test sim_failures_check.cpp)
target_link_libraries(sim_failures_test PRIVATE ostrel_test_support GTest::gtest_main ostrel_warnings)
target_compile_definitions(sim_failures_test PRIVATE SIM_PROBE="$<TARGET_FILE:sim_probe>")
add_dependencies(sim_failures_test sim_probe)
gtest_discover_tests(sim_failures_test DISCOVERY_TIMEOUT 120)
