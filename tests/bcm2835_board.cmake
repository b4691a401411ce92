# The real bcm2835 board, linked in every build so that it cannot rot; off a
# supported Pi its start-up must refuse before the library maps anything.
if(TARGET ostrel_board_bcm2835)
  add_executable(bcm2835_board_test bcm2835_board_check.cpp)
  target_link_libraries(bcm2835_board_test PRIVATE ostrel_stack GTest::gtest_main ostrel_warnings)
  target_include_directories(bcm2835_board_test PRIVATE ${PROJECT_SOURCE_DIR}/boards/bcm2835 ${CMAKE_CURRENT_LIST_DIR}/support)
  gtest_discover_tests(bcm2835_board_test DISCOVERY_TIMEOUT 120 PROPERTIES ENVIRONMENT "OSTREL_BOARD=bcm2835")
endif()
