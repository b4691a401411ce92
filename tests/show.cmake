# ostrel-show: its units driven directly, with pictures of every kind made
# in the tests.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
add_library(show_pictures STATIC show_pictures.cpp)
target_link_libraries(show_pictures PUBLIC GTest::gtest PRIVATE PNG::PNG JPEG::JPEG GIF::GIF ostrel_warnings)

add_executable(show_units_test show_units_check.cpp)
target_link_libraries(show_units_test PRIVATE ostrel_show_units show_pictures ostrel_test_support ZLIB::ZLIB
  GTest::gtest_main ostrel_warnings)
gtest_discover_tests(show_units_test DISCOVERY_TIMEOUT 120)
