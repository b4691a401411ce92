# The README's pictures are what scripts/make-page-pictures makes of main.
if(TARGET main)
  add_test(NAME ReadmePicturesAreWhatTheScriptMakes
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-page-pictures --check ${CMAKE_CROSSCOMPILING_EMULATOR}
                   $<TARGET_FILE:main>)
endif()
