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
