# Run by ctest (see SuiteTests.cmake) with suite_program, suite_name,
# suite_executor, suite_directory, suite_timeout, suite_labels, suite_cost
# and suite_per_entry (either may be empty), suite_skip and suite_output
# set: lists the program's tests and writes one add_test per suite into
# suite_output. A suite of more than suite_per_entry tests becomes several
# entries, <name>.<suite>.1, .2, ..., each running at most that many of its
# tests in listing order (the instances of a typed suite stay one entry).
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
set(tests "")
# One entry: its name, its gtest filter and how many tests it runs.
macro(plenvue_suite_entry entry filter count)
  string(APPEND script
    "add_test([==[${entry}]==]")
  foreach(word ${suite_executor} "${suite_program}")
    string(APPEND script " [==[${word}]==]")
  endforeach()
  string(APPEND script " [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${entry}]==] PROPERTIES WORKING_DIRECTORY [==[${suite_directory}]==]"
    " TIMEOUT ${suite_timeout} LABELS [==[${suite_labels}]==]"
    " SKIP_REGULAR_EXPRESSION [==[${suite_skip}]==]")
  if(NOT suite_cost STREQUAL "")
    string(APPEND script " COST ${suite_cost}")
  endif()
  if(${count} EQUAL 0)
    # Only tests other tests start (DISABLED_...): nothing to run here.
    string(APPEND script " DISABLED TRUE")
  endif()
  string(APPEND script ")\n")
endmacro()
macro(plenvue_suite_flush)
  if(NOT suite STREQUAL "" AND NOT suite IN_LIST added)
    list(APPEND added "${suite}")
    list(LENGTH tests enabled)
    set(entries 1)
    if(NOT suite_per_entry STREQUAL "" AND NOT suite MATCHES "/\\*$")
      math(EXPR entries "(${enabled} + ${suite_per_entry} - 1) / ${suite_per_entry}")
    endif()
    if(entries GREATER 1)
      # The tests spread evenly over the entries.
      foreach(k RANGE 1 ${entries})
        math(EXPR first "(${k} - 1) * ${enabled} / ${entries}")
        math(EXPR length "${k} * ${enabled} / ${entries} - ${first}")
        list(SUBLIST tests ${first} ${length} chunk)
        list(TRANSFORM chunk PREPEND "${suite}.")
        string(JOIN ":" filter ${chunk})
        plenvue_suite_entry("${suite_name}.${shown}.${k}" "${filter}" ${length})
      endforeach()
    else()
      plenvue_suite_entry("${suite_name}.${shown}" "${suite}.*" ${enabled})
    endif()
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
      set(tests "")
    endif()
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)")
    # Kept first: the test below clears the match.
    set(test "${CMAKE_MATCH_1}")
    if(NOT test MATCHES "^DISABLED_")
      list(APPEND tests "${test}")
    endif()
  endif()
endforeach()
plenvue_suite_flush()

file(WRITE "${suite_output}" "${script}")

cmake_policy(POP)
