# main, run as a user runs it, on the simulated board in virtual time.
if(TARGET main)
  add_executable(main_e2e_test main_e2e_check.cpp)
  target_link_libraries(main_e2e_test PRIVATE ostrel_demos ostrel_test_support GTest::gtest_main ostrel_warnings)
  target_compile_definitions(main_e2e_test PRIVATE MAIN_PROGRAM="$<TARGET_FILE:main>"
    FRAMES_TOOL="$<TARGET_FILE:ostrel-frames>" PICTURES_TOOL="$<TARGET_FILE:ostrel-pictures>")
  add_dependencies(main_e2e_test main ostrel-frames ostrel-pictures)
  gtest_discover_tests(main_e2e_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
endif()
