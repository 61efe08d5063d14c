# One ctest test per gtest suite of a test program, named
# <program>.<suite>, which runs that suite's tests in one process
# (--gtest_filter=<suite>.*). Starting a sanitized program, its X server and
# its GL context costs more than most single tests take, and every test
# still gets its own HOME and dialog provider from the shared main, so a
# process per suite runs the same tests in a fraction of the time. The suites
# are listed when ctest starts and the program (or this setup) is newer than
# the last list (cmake/SuiteTestsList.cmake), as gtest_discover_tests does in
# its PRE_TEST mode; the program's CROSSCOMPILING_EMULATOR (the display
# tests' X server) runs both the listing and the tests.
#
# A cost starts the program's suites before those without one in a run that
# has no cost data of its own (every clean run). With PER_ENTRY, a suite of
# more tests than that runs as several ctest tests, <program>.<suite>.1, .2,
# ..., each a process of at most that many of the suite's tests.
#
#   plenvue_add_suite_tests(<program> TIMEOUT <seconds> [COST <n>] [PER_ENTRY <n>] LABELS <label>...)
set(PLENVUE_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/SuiteTestsList.cmake)
# The line the shared test main prints when every test of its run skipped
# and none failed (tests/support/test_main.cpp): ctest reports such a run
# skipped.
set(PLENVUE_ALL_SKIPPED_PATTERN "\\[ ALL SKIPPED \\]")

function(plenvue_add_suite_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT;COST;PER_ENTRY" "LABELS")
  get_property(executor TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  set(list_file "${base}_tests.cmake")
  string(CONCAT content
    "if(EXISTS [==[$<TARGET_FILE:${target}>]==])\n"
    "  if(NOT EXISTS [==[${list_file}]==]\n"
    "     OR NOT [==[${list_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==]\n"
    "     OR NOT [==[${list_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\"\n"
    "     OR NOT [==[${list_file}]==] IS_NEWER_THAN [==[${PLENVUE_SUITE_TESTS_SCRIPT}]==])\n"
    "    set(suite_program [==[$<TARGET_FILE:${target}>]==])\n"
    "    set(suite_name [==[${target}]==])\n"
    "    set(suite_executor [==[${executor}]==])\n"
    "    set(suite_directory [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
    "    set(suite_timeout [==[${arg_TIMEOUT}]==])\n"
    "    set(suite_labels [==[${arg_LABELS}]==])\n"
    "    set(suite_cost [==[${arg_COST}]==])\n"
    "    set(suite_per_entry [==[${arg_PER_ENTRY}]==])\n"
    "    set(suite_skip [==[${PLENVUE_ALL_SKIPPED_PATTERN}]==])\n"
    "    set(suite_output [==[${list_file}]==])\n"
    "    include([==[${PLENVUE_SUITE_TESTS_SCRIPT}]==])\n"
    "  endif()\n"
    "  include([==[${list_file}]==])\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
