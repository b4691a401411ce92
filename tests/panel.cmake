# The panel API: its settings, and handles on the simulated board.
foreach(_name panel_config_test panel_test)
  add_executable(${_name} ${_name}.cpp)
  target_link_libraries(${_name} PRIVATE ostrel_panel ostrel_test_support GTest::gtest_main ostrel_warnings)
  gtest_discover_tests(${_name} DISCOVERY_TIMEOUT 120 PROPERTIES ENVIRONMENT "OSTREL_SIM_VIEW=none")
endforeach()
