# The window view, checked through SDL itself.
find_package(SDL2 REQUIRED CONFIG)
add_executable(window_view_test window_view_check.cpp)
target_link_libraries(window_view_test PRIVATE ostrel_test_support SDL2::SDL2 GTest::gtest_main ostrel_warnings)
gtest_discover_tests(window_view_test DISCOVERY_TIMEOUT 120
                     PROPERTIES ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/window_view.supp")
