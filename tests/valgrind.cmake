# The test programs of the simulated board again, whole, under valgrind's
# memory checker: an error it reports (a leak aside) fails the run. Not in a
# sanitized build (the two checkers cannot share a process), nor under an
# emulator.
find_program(VALGRIND valgrind)
if(VALGRIND AND NOT OSTREL_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  foreach(_name IN LISTS _tests)
    add_test(NAME valgrind.${_name} COMMAND ${VALGRIND} -q --error-exitcode=1 $<TARGET_FILE:${_name}>)
    set_tests_properties(valgrind.${_name} PROPERTIES ENVIRONMENT "OSTREL_SIM_VIEW=none" TIMEOUT 300)
  endforeach()
endif()
