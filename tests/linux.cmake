# The Linux device back-ends and the Linux board, tested through real system
# calls on fake devices (tests/fakes: a FUSE file system).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(FUSE3 IMPORTED_TARGET fuse3)
if(NOT FUSE3_FOUND)
  message(STATUS "fuse3 not found (libfuse3-dev): the Linux device tests are not built")
  return()
endif()

add_library(ostrel_fakes STATIC ${CMAKE_CURRENT_LIST_DIR}/fakes/fake_sys.cpp ${CMAKE_CURRENT_LIST_DIR}/fakes/virtual_sleep.cpp)
target_include_directories(ostrel_fakes PUBLIC ${CMAKE_CURRENT_LIST_DIR}/fakes ${CMAKE_CURRENT_LIST_DIR}/support)
target_link_libraries(ostrel_fakes PUBLIC PkgConfig::FUSE3 GTest::gtest Threads::Threads PRIVATE ostrel_warnings)

function(ostrel_linux_test name)
  add_executable(linux_${name} ${CMAKE_CURRENT_LIST_DIR}/linux_devices/${name}.cpp)
  target_link_libraries(linux_${name} PRIVATE ${ARGN} ostrel_fakes GTest::gtest_main ostrel_warnings)
  gtest_discover_tests(linux_${name} DISCOVERY_TIMEOUT 120)
endfunction()

if(NOT TARGET ostrel_board_linux)
  return()
endif()
ostrel_linux_test(spidev_test ostrel_linuxdev)
ostrel_linux_test(i2c_dev_test ostrel_linuxdev)
ostrel_linux_test(sysfs_gpio_test ostrel_linuxdev)
ostrel_linux_test(board_test ostrel_stack ostrel_simulator)
ostrel_linux_test(gpio_cdev_test ostrel_board_linux)
# The test support's headers only: its library is on the simulated board.
target_include_directories(linux_board_test PRIVATE ${PROJECT_SOURCE_DIR}/boards/linux ${CMAKE_CURRENT_LIST_DIR}/support)

# main on the Linux board against the simulated board's panel model: one
# main, the board chosen at run time.
if(TARGET main AND TARGET ostrel-pictures)
  ostrel_linux_test(main_test ostrel_test_support ostrel_simulator)
  target_compile_definitions(linux_main_test PRIVATE MAIN_PROGRAM="$<TARGET_FILE:main>"
    PICTURES_TOOL="$<TARGET_FILE:ostrel-pictures>")
  add_dependencies(linux_main_test main ostrel-pictures)
endif()
