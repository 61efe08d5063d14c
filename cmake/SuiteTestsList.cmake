# Run by ctest (see SuiteTests.cmake) with suite_program, suite_name,
# suite_executor, suite_directory, suite_timeout, suite_labels, suite_cost
# (may be empty), suite_skip and suite_output set: lists the program's tests
# and writes one add_test per suite into suite_output.
#
# gtest lists a suite as "name." at the start of a line (each instance of a
# typed suite as "name/N.  # TypeParam = type") and each of its tests
# indented below it.
# ctest includes this script: the policy is set for it alone.
cmake_policy(PUSH)
cmake_policy(SET CMP0057 NEW)
execute_process(
  COMMAND ${suite_executor} "${suite_program}" --gtest_list_tests
  WORKING_DIRECTORY "${suite_directory}"
  TIMEOUT 120
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${suite_program} could not list its tests (${result}):\n${listing}\n${errors}")
endif()

# Only the names matter below: characters CMake's lists treat specially
# become harmless ones.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "[" "<" listing "${listing}")
string(REPLACE "]" ">" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(script "")
set(suite "")
set(added "")
macro(plenvue_suite_flush)
  if(NOT suite STREQUAL "" AND NOT suite IN_LIST added)
    list(APPEND added "${suite}")
    set(name "${suite_name}.${shown}")
    string(APPEND script
      "add_test([==[${name}]==]")
    foreach(word ${suite_executor} "${suite_program}")
      string(APPEND script " [==[${word}]==]")
    endforeach()
    string(APPEND script " [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${suite_directory}]==]"
      " TIMEOUT ${suite_timeout} LABELS [==[${suite_labels}]==]"
      " SKIP_REGULAR_EXPRESSION [==[${suite_skip}]==]")
    if(NOT suite_cost STREQUAL "")
      string(APPEND script " COST ${suite_cost}")
    endif()
    if(enabled EQUAL 0)
      # Only tests other tests start (DISABLED_...): nothing to run here.
      string(APPEND script " DISABLED TRUE")
    endif()
    string(APPEND script ")\n")
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.(  # TypeParam = .*)?$")
    set(listed "${CMAKE_MATCH_1}")
    set(typed "${CMAKE_MATCH_2}")
    if(NOT typed STREQUAL "")
      # The instances of a typed suite (name/0, name/1, ...) run as one.
      string(REGEX REPLACE "/[0-9]+$" "" listed "${listed}")
      set(listed "${listed}/*")
    endif()
    if(NOT listed STREQUAL suite)
      plenvue_suite_flush()
      set(suite "${listed}")
      string(REGEX REPLACE "/\\*$" "" shown "${suite}")
      set(enabled 0)
    endif()
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR enabled "${enabled} + 1")
    endif()
  endif()
endforeach()
plenvue_suite_flush()

file(WRITE "${suite_output}" "${script}")

cmake_policy(POP)
