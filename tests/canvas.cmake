# The canvas and text: test programs of their own (no board), run again under
# valgrind with the others (they join _tests).
set(_canvas_tests canvas_test font_test text_test)
foreach(_name IN LISTS _canvas_tests)
  add_executable(${_name} ${_name}.cpp)
  target_link_libraries(${_name} PRIVATE ostrel_text GTest::gtest_main ostrel_warnings)
  gtest_discover_tests(${_name} DISCOVERY_TIMEOUT 120)
endforeach()
list(APPEND _tests ${_canvas_tests})
# The font test reads the X fonts with FreeType too, as the reference, and
# needs the built-in tables and zlib for its fixtures.
find_package(Freetype REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(font_test PRIVATE Freetype::Freetype ZLIB::ZLIB ostrel_gfx)

# text-demo, run as a user runs it.
if(TARGET text-demo)
  add_test(NAME text_demo_options_and_a_run
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/text_demo_check.sh $<TARGET_FILE:text-demo> ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
