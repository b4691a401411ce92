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

# ostrel-show run as a user runs it, on the simulated board in virtual time.
add_executable(show_e2e_test show_e2e_check.cpp)
target_link_libraries(show_e2e_test PRIVATE show_pictures ostrel_text ostrel_test_support GTest::gtest_main
  ostrel_warnings)
target_compile_definitions(show_e2e_test PRIVATE SHOW_PROGRAM="$<TARGET_FILE:ostrel-show>")
add_dependencies(show_e2e_test ostrel-show)
gtest_discover_tests(show_e2e_test DISCOVERY_TIMEOUT 120)

# The README's pictures of the shell tools are what the script makes of them.
add_test(NAME ShellPicturesAreWhatTheScriptMakes
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-shell-pictures --check ${CMAKE_BINARY_DIR}
                 ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(ShellPicturesAreWhatTheScriptMakes PROPERTIES SKIP_RETURN_CODE 77)
