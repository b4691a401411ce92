# The panel API: its settings, and handles on the simulated board.
foreach(_name panel_config_test panel_test)
  add_executable(${_name} ${_name}.cpp)
  target_link_libraries(${_name} PRIVATE ostrel_panel ostrel_test_support GTest::gtest_main ostrel_warnings)
  gtest_discover_tests(${_name} DISCOVERY_TIMEOUT 120 PROPERTIES ENVIRONMENT "OSTREL_SIM_VIEW=none")
endforeach()

# Programs on the panel API run as processes: a probe of the API alone,
# main and ostrel-play with configuration files.
add_executable(panel_probe panel_probe_main.cpp)
target_link_libraries(panel_probe PRIVATE ostrel_panel ostrel_test_support ostrel_warnings)
add_executable(panel_programs_test panel_programs_check.cpp)
target_link_libraries(panel_programs_test PRIVATE ostrel_panel ostrel_test_support GTest::gtest_main ostrel_warnings)
target_compile_definitions(panel_programs_test PRIVATE PANEL_PROBE="$<TARGET_FILE:panel_probe>"
  MAIN_PROGRAM="$<TARGET_FILE:main>" PLAY_PROGRAM="$<TARGET_FILE:ostrel-play>" SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(panel_programs_test panel_probe main ostrel-play)
gtest_discover_tests(panel_programs_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)

# The C header from C: a program built by the C compiler and linked as a C
# program links the library, run on the simulated board.
add_executable(panel_c_consumer panel_c_consumer.c)
set_target_properties(panel_c_consumer PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON)
target_link_libraries(panel_c_consumer PRIVATE ostrel ostrel_warnings)
add_test(NAME panel_c_consumer
         COMMAND ${CMAKE_COMMAND} -E env OSTREL_SIM_CLOCK=virtual OSTREL_SIM_VIEW=none ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:panel_c_consumer>)
