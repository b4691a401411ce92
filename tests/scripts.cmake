# The scripts' --help prints their usage comment and nothing else.
add_test(NAME scripts_help_is_their_usage COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/scripts_help_check.sh
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
