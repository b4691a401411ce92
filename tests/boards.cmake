# The boards as a build chooses them: a library-only build without the
# simulated board's optional libraries, and without the simulated board.
if(CMAKE_CROSSCOMPILING OR OSTREL_SANITIZE)
  return()
endif()
add_test(NAME library_only_build
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/boards/library_only_test.sh ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/library_only)
set_tests_properties(library_only_build PROPERTIES
  ENVIRONMENT "CC=${CMAKE_C_COMPILER};CXX=${CMAKE_CXX_COMPILER}" LABELS package TIMEOUT 600)
