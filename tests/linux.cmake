# The Linux device back-ends and the Linux board, tested through real system
# calls on fake devices (tests/fakes: a FUSE file system).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(FUSE3 REQUIRED IMPORTED_TARGET fuse3)

add_library(ostrel_fakes STATIC ${CMAKE_CURRENT_LIST_DIR}/fakes/fake_sys.cpp)
target_include_directories(ostrel_fakes PUBLIC ${CMAKE_CURRENT_LIST_DIR}/fakes)
target_link_libraries(ostrel_fakes PUBLIC PkgConfig::FUSE3 GTest::gtest Threads::Threads PRIVATE ostrel_warnings)

file(GLOB _linux_device_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/linux_devices/*_test.cpp)
foreach(_src IN LISTS _linux_device_tests)
  get_filename_component(_name ${_src} NAME_WE)
  add_executable(linux_${_name} ${_src})
  target_link_libraries(linux_${_name} PRIVATE ostrel_linuxdev ostrel_fakes GTest::gtest_main ostrel_warnings)
  gtest_discover_tests(linux_${_name} DISCOVERY_TIMEOUT 120)
endforeach()
