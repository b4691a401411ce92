# The library as its users get it: installed into a prefix, as a Debian
# package, and as a source tree added to a C project. Each test builds small
# consumer projects with this build's compilers; they run natively and on a
# build without sanitizers (an instrumented library needs an instrumented
# program).
if(OSTREL_SANITIZE OR CMAKE_CROSSCOMPILING OR NOT OSTREL_INSTALL)
  return()
endif()
set(_env CC=${CMAKE_C_COMPILER} CXX=${CMAKE_CXX_COMPILER})
set(_work ${CMAKE_CURRENT_BINARY_DIR}/package)
add_test(NAME package_install_and_consumers
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/package/install_test.sh ${CMAKE_BINARY_DIR} ${_work}/install ${OSTREL_BOARD})
# Debian's packages are made from a build for /usr (its library in the
# multiarch directory, as Debian wants it): scripts/test-stages/30-release.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  add_test(NAME package_deb
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/package/deb_test.sh ${CMAKE_BINARY_DIR} ${_work}/deb ${OSTREL_BOARD})
else()
  add_test(NAME package_deb COMMAND sh -c "echo 'skipped: the Debian packages are made from a build configured with -DCMAKE_INSTALL_PREFIX=/usr (scripts/test-stages/30-release), this one is for ${CMAKE_INSTALL_PREFIX}'; exit 77")
  set_tests_properties(package_deb PROPERTIES SKIP_RETURN_CODE 77)
endif()
add_test(NAME source_tree_c_consumer
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/package/source_tree_test.sh ${PROJECT_SOURCE_DIR} ${_work}/source_tree)
set_tests_properties(package_install_and_consumers package_deb source_tree_c_consumer PROPERTIES
  ENVIRONMENT "${_env}" LABELS package)
