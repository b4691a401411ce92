# The committed font units are what tools/fontgen makes of the Debian fonts;
# the check is skipped where those fonts are not installed.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME fontgen_units_up_to_date
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/fontgen/fontgen.py --check
                   ${PROJECT_SOURCE_DIR}/lib/Fonts)
  set_tests_properties(fontgen_units_up_to_date PROPERTIES SKIP_RETURN_CODE 77)
endif()

# The sheet tool draws all seven fonts without fault.
if(TARGET fontsheet)
  add_test(NAME fontsheet_draws_every_font
           COMMAND fontsheet --scale 2 ${CMAKE_CURRENT_BINARY_DIR}/fontsheets)
endif()
