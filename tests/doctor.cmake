# ostrel-doctor run as a user runs it, on the simulated board in virtual time.
add_executable(doctor_test doctor_check.cpp)
target_link_libraries(doctor_test PRIVATE ostrel_patterns ostrel_simulator ostrel_test_support GTest::gtest_main
  ostrel_warnings)
target_compile_definitions(doctor_test PRIVATE DOCTOR_PROGRAM="$<TARGET_FILE:ostrel-doctor>")
add_dependencies(doctor_test ostrel-doctor)
gtest_discover_tests(doctor_test DISCOVERY_TIMEOUT 120)

# The same on the Linux board, through the fake kernel devices (linux.cmake).
if(COMMAND ostrel_linux_test AND TARGET ostrel_board_linux)
  ostrel_linux_test(doctor_test ostrel_test_support ostrel_simulator)
  target_compile_definitions(linux_doctor_test PRIVATE DOCTOR_PROGRAM="$<TARGET_FILE:ostrel-doctor>")
  add_dependencies(linux_doctor_test ostrel-doctor)
endif()
