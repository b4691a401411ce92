# main, run as a user runs it, on the simulated board in virtual time.
if(TARGET main)
  # The pictures and all the frames, made once by the project's own tools: a
  # working directory the tests run main in (they only read it).
  set(_root ${CMAKE_CURRENT_BINARY_DIR}/main_e2e_root)
  add_custom_command(OUTPUT ${_root}/pic/ostrel_3.bmp ${_root}/frame128/13148.bmp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_root}
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:ostrel-pictures> ${_root}/pic
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:ostrel-frames> --out ${_root}/frame128
    DEPENDS ostrel-pictures ostrel-frames
    COMMENT "Drawing the pictures and frames of the end-to-end tests" VERBATIM)
  add_custom_target(main_e2e_root DEPENDS ${_root}/pic/ostrel_3.bmp ${_root}/frame128/13148.bmp)

  add_executable(main_e2e_test main_e2e_check.cpp)
  target_link_libraries(main_e2e_test PRIVATE ostrel_demos ostrel_test_support GTest::gtest_main ostrel_warnings)
  target_compile_definitions(main_e2e_test PRIVATE MAIN_PROGRAM="$<TARGET_FILE:main>" E2E_ROOT="${_root}")
  add_dependencies(main_e2e_test main main_e2e_root)
  gtest_discover_tests(main_e2e_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
endif()
