# The README's pictures are what scripts/make-page-pictures makes of main.
if(TARGET main)
  add_test(NAME ReadmePicturesAreWhatTheScriptMakes
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-page-pictures --check ${CMAKE_CROSSCOMPILING_EMULATOR}
                   $<TARGET_FILE:main>)
endif()
# And the recording of the player is what scripts/make-play-recording makes.
if(TARGET ostrel-play AND TARGET ostrel-frames)
  add_test(NAME ReadmeRecordingIsWhatTheScriptMakes
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-play-recording --check ${CMAKE_BINARY_DIR}
                   ${CMAKE_CROSSCOMPILING_EMULATOR})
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
