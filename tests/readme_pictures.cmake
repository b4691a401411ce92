# The README's pictures are what scripts/make-page-pictures makes of main.
if(TARGET main)
  add_test(NAME ReadmePicturesAreWhatTheScriptMakes
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-page-pictures --check ${CMAKE_CROSSCOMPILING_EMULATOR}
                   $<TARGET_FILE:main>)
endif()
# And the recording of the player is what scripts/make-play-recording makes.
if(NOT OSTREL_BOARD STREQUAL "sim")
  ostrel_skipped_off_sim(ReadmeRecordingIsWhatTheScriptMakes ostrel-play)
elseif(TARGET ostrel-play AND TARGET ostrel-frames)
  add_test(NAME ReadmeRecordingIsWhatTheScriptMakes
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-play-recording --check ${CMAKE_BINARY_DIR}
                   ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
# The README's pipeline of a video on standard input, as it stands there.
if(OSTREL_BOARD STREQUAL "sim" AND TARGET ostrel-play AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME ReadmeStdinPipelineKeepsTheAspectQuietly
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/readme_pipeline_check.sh ${PROJECT_SOURCE_DIR}/README.md
                   $<TARGET_FILE:ostrel-play> ${CMAKE_CURRENT_BINARY_DIR}/readme_pipeline)
  set_tests_properties(ReadmeStdinPipelineKeepsTheAspectQuietly PROPERTIES SKIP_RETURN_CODE 77)
endif()
# docs/performance.md holds what the benches print now: once, in the native
# build (the figures are the same in every build; under the sanitizers the
# benches take ten minutes to print them).
if(NOT CMAKE_CROSSCOMPILING AND NOT OSTREL_SANITIZE)
  add_test(NAME PerformancePageIsWhatTheBenchesPrint
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-performance-page --check $<TARGET_FILE_DIR:bench_panel_path>)
endif()
# The Python examples' pictures need the module (none: a build without it).
if(TARGET main)
  if(OSTREL_PYTHON)
    set_tests_properties(ReadmePicturesAreWhatTheScriptMakes PROPERTIES
      ENVIRONMENT "${OSTREL_PYTHON_ENV};OSTREL_PYTHON_DIR=${OSTREL_PYTHON_DIR}")
  else()
    set_tests_properties(ReadmePicturesAreWhatTheScriptMakes PROPERTIES ENVIRONMENT OSTREL_PYTHON_DIR=none)
  endif()
endif()
